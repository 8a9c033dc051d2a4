// The user's decimal separator, as the program and the tools take it once at
// start. Apart from the widget-free core because it asks Qt's locale data.
#pragma once

namespace orolith {

// The locale's decimal separator; "." when the locale's is not one plain
// ASCII character, which the 8-bit text files could not carry.
char LocaleDecimalSeparator();

// Makes it the separator every number is shown and written with.
void UseLocaleDecimalSeparator();

}  // namespace orolith
