#pragma once
// Why the last image call of this thread failed, without the file's name,
// for a line that names the file itself ("JPEG of 4097 scans, at most 4096",
// "PNG data past the 5 bytes its pixels need"); "" after a success.
// D3DXGetLastImageError gives the same with the file's name before it.
const char* D3DXGetLastImageReason();
