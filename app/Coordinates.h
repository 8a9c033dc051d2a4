// Latitudes and longitudes as people write them, read and shown: decimal
// degrees, or degrees, minutes and seconds with a hemisphere letter. The
// window's dialogs, the preview's status line and orolith-convert read and
// write them through these functions, so all of them take the same forms.
#pragma once

#include <string>
#include <string_view>

#include "platform/Checked.h"

namespace orolith {

enum class CoordinateAxis { Latitude, Longitude };

// A reading of a text: the value, or why the text is not one (Error is then
// not empty and Value means nothing).
template <typename T>
struct Reading {
  T Value{};
  std::string Error;
  bool Ok() const { return Error.empty(); }
};

// Reads a latitude or longitude in degrees, north and east positive:
//  - decimal degrees: "49.6", "-6.25", with "." or decimalSeparator;
//  - degrees, minutes and seconds, each part a number, all but the last
//    whole, set apart by blanks, ":" or the marks ° ' " (also º ′ ″ ’ ” and
//    ''): "49°36'30\"", "49 36 30", "49:36.5", "6°7.5'";
//  - either with a hemisphere letter before or after it (N or S for a
//    latitude, E or W for a longitude, either case), or with a sign in front:
//    "49°36'30\"N", "N 49 36.5", "W 70 12" = "-70 12".
// Refused, with the reason: an empty text, anything else in it, both a sign
// and a letter, a letter of the other axis, minutes or seconds of 60 or more,
// and values beyond the axis: latitudes beyond 90°, longitudes beyond 180°
// with a letter or 360° with a sign (tiles may count east up to 360).
Reading<Extended> ParseCoordinate(std::string_view text, CoordinateAxis axis, char decimalSeparator);

// degrees in decimal with six decimals and decimalSeparator: "49.604167".
std::string FormatDecimalDegrees(double degrees, char decimalSeparator);

// degrees as degrees, minutes and seconds to a tenth of a second with the
// hemisphere letter after it: 49°36'15.0"N, 6°07'05.3"W; a longitude beyond
// 180 degrees either way as the same meridian within them (252: 108°00'00.0"W).
// The degree sign is written in UTF-8.
std::string FormatDms(double degrees, CoordinateAxis axis, char decimalSeparator);

// The size of a window around a point.
enum class SizeUnit { Kilometres, Degrees };
struct WindowSize {
  double Width = 0;   // east to west
  double Height = 0;  // north to south
  SizeUnit Unit = SizeUnit::Kilometres;
};

// A positive distance: a number with "." or decimalSeparator. Why not, when
// it is not one.
Reading<double> ParseDistance(std::string_view text, char decimalSeparator);

// The command line's size: "W[xH][km|deg]", W and H positive numbers with
// "." (H = W when left out; kilometres when no unit is given).
Reading<WindowSize> ParseWindowSize(std::string_view text);

// The command line's radius: "R[km]", a positive number of kilometres with
// "."; the window is the square that holds the circle (2R by 2R).
Reading<WindowSize> ParseRadius(std::string_view text);

}  // namespace orolith
