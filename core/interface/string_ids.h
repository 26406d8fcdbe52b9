// The ids of the module's strings that the core names: the messages of its
// reports (the failure table's message column) and the names of the data types
// (the Properties dialog's field). The string table and the glue take them from
// here. Plain #defines: windres reads this file too.
#pragma once

// Message table.
#define IDS_NO_GLOBAL_MEMORY 7015
#define IDS_NO_LOCAL_MEMORY 7016
#define IDS_STRING_LOAD_FAILED 7017
#define IDS_DIALOG_FAILED 7018
#define IDS_INVALID_PARAMETER 7019
#define IDS_UNKNOWN_FORMAT 7020
#define IDS_READ_ERROR 7021
#define IDS_WRITE_ERROR 7022
#define IDS_UNSUPPORTED_FILE 7023
#define IDS_DIALOG_TABLE_FULL 7024
#define IDS_PALETTE_FAILED 7025
#define IDS_UNSUPPORTED_DATA 7026

// Data types, as the Properties dialog names them.
#define IDS_DT_BLACKWHITE 123
#define IDS_DT_INDEXED16 125
#define IDS_DT_INDEXED256 126
