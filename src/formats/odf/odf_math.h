#pragma once

#include <QByteArray>
#include <QString>

namespace odf {

// A MathML formula (an embedded formula object's content.xml) as linear
// text, as a Word equation reads: "E=m⋅c^2", "a/b", "x_i", "√(x+1)". Its
// annotations (the StarMath source) give nothing. Empty when the part is no
// MathML or is damaged.
QString mathmlText(const QByteArray &xml);

} // namespace odf
