/*
 * Reads the system locale's decimal point through QLocale and passes it, or ".", to
 * SetDecimalSeparator.
 */
#include "platform/qt/Locale.h"

#include <QLocale>

#include "platform/NumberFormat.h"

namespace orolith {

char LocaleDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  return point.size() == 1 && point[0].unicode() < 128 ? point[0].toLatin1() : '.';
}

void UseLocaleDecimalSeparator() { SetDecimalSeparator(LocaleDecimalSeparator()); }

}  // namespace orolith
