// The module's version, in one place: the version resource is made from these
// four numbers, and scripts/package reads them to name the release's zip. The
// stand-in host and DADUVUV.dll shipped beside it carry the same version and the
// same maker.
#pragma once

#define VUZAZO_VERSION_MAJOR 1
#define VUZAZO_VERSION_MINOR 1
#define VUZAZO_VERSION_PATCH 0
#define VUZAZO_VERSION_BUILD 0

// "1.1.0.0" from the numbers above, so the text and the numbers cannot disagree.
#define VUZAZO_VERSION_QUOTE(text) #text
#define VUZAZO_VERSION_TEXT_OF(a, b, c, d) VUZAZO_VERSION_QUOTE(a.b.c.d)
#define VUZAZO_VERSION_TEXT \
  VUZAZO_VERSION_TEXT_OF(VUZAZO_VERSION_MAJOR, VUZAZO_VERSION_MINOR, VUZAZO_VERSION_PATCH, VUZAZO_VERSION_BUILD)

// Who makes it, in every version resource of the project.
#define VUZAZO_COMPANY_NAME "VUZAZO.fio project"
#define VUZAZO_LEGAL_COPYRIGHT "Copyright (C) 2026 the VUZAZO.fio project"
