// The data directory and number and text conversions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Files. The shared data files of all nodes lie in DataDirectory.
extern const char* const DataDirectory; // "data"
bool DirExists(const std::string& path);

// Conversions and formatting.
std::string IntToText(int32_t value);
std::string RealToText(double value, int base = 10);
double TextToReal(std::string_view text);
void AddCommas(std::string& text);
// Whole-number text with thousands separators (RealToText, then AddCommas).
std::string PointsText(double value);
std::string PadLeft(std::string_view text, int width);
std::string CentreText(std::string_view text);
std::string UpperCase(std::string_view text);
