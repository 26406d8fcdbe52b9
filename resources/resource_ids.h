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
