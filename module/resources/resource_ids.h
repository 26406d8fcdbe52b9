// Resource ids shared by the .rc files and the code. Plain #defines: windres reads
// this file too.
#pragma once

// Format names.
#define IDS_SHORT_NAME 103
#define IDS_LONG_NAME 113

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

// Dialog templates.
#define IDD_FORMAT_INFO 103
#define IDD_FILE_INFO 110
#define IDD_ICON_CHOOSER 210

// Properties dialog: texts (121-136) and controls (121-131, 201, 202).
#define IDS_YES 121
#define IDS_NO 122
#define IDS_DT_BLACKWHITE 123
#define IDS_DT_INDEXED16 125
#define IDS_DT_INDEXED256 126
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
