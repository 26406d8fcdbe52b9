// Captures a window as it is drawn on screen (frame and caption included) into a
// 24-bit BMP file, for the pictures of the dialogs in the documentation.
#pragma once
#include <windows.h>

#include <string>

// Returns false when the window cannot be read or the file cannot be written.
bool captureWindowToBmp(HWND window, const std::string& path);

// The folder named by VUZAZO_SCREENSHOTS, with a trailing backslash, or empty
// when screenshots are not wanted.
std::string screenshotFolder();
