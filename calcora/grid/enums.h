// The grid's enumerations, registered with Qt's meta-object system so that the
// grid's properties can hold them and a .ui file can store them by name.
#pragma once

#include <QObject>
#include <cstdint>

#include "calcora/grid/export.h"
#include "calcora/runtime/float_format.h"

namespace calcora {
Q_NAMESPACE_EXPORT(CALCORA_EXPORT)

enum Tctype : std::uint8_t { ctnone, ctdate, cttime, ctformula, cttext, ctobject };
Q_ENUM_NS(Tctype)

enum Talignoptions : std::uint8_t { alcenter, alfill };
Q_ENUM_NS(Talignoptions)

enum Tsoptions : std::uint8_t { ssformulas, ssvalue };
Q_ENUM_NS(Tsoptions)

enum Tcoptions : std::uint8_t { coRows, coCols };
Q_ENUM_NS(Tcoptions)

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)

#ifdef Q_MOC_RUN
// TFloatFormat lives in the Qt-free run-time library; moc is shown its members here
// so that it gets a meta-enum too. The static_assert below keeps the two in step.
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
#endif
Q_ENUM_NS(TFloatFormat)

static_assert(ffGeneral == 0 && ffExponent == 1 && ffFixed == 2 && ffNumber == 3 &&
              ffCurrency == 4);

}  // namespace calcora
