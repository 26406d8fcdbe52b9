// Resource ids shared by the .rc files and the code. Plain #defines: windres reads
// this file too. The ids of the strings the core names (the reports' messages, the
// data types' names) are the core's own, in core/interface/string_ids.h.
#pragma once
#include "core/interface/string_ids.h"

// Format names.
#define IDS_SHORT_NAME 103
#define IDS_LONG_NAME 113

// Dialog templates.
#define IDD_FORMAT_INFO 103
#define IDD_FILE_INFO 110
#define IDD_ICON_CHOOSER 210

// Properties dialog: texts (121-136, the data types' among the core's) and
// controls (121-131, 201, 202).
#define IDS_YES 121
#define IDS_NO 122
#define IDS_RES_PER_INCH 131
#define IDS_RES_PER_CM 132
#define IDS_SIZE_KB 133
#define IDS_PIXELS 134
#define IDS_NONE 135
#define IDS_SIZE_BYTES 136

#define IDC_DATA_TYPE 121
#define IDC_WIDTH 122
#define IDC_HEIGHT 123
#define IDC_RESOLUTION 124
#define IDC_IMAGE_SIZE 125
#define IDC_NAME 126
#define IDC_FORMAT 127
#define IDC_COMPRESSION 128
#define IDC_PREVIEW 129
#define IDC_FILE_SIZE 130
#define IDC_READABLE 131
#define IDC_PREV 201
#define IDC_NEXT 202

// Icon chooser controls.
#define IDC_ICONS_BOX 211
#define IDC_CHOOSER_FILE_NAME 212
#define IDC_ICONS_SCROLL 213
