#pragma once
// Indexes of the MATH table's layout constants, in table order.
namespace scribola_layout::math::k {
enum : int {
    MathLeading, AxisHeight, AccentBaseHeight, FlattenedAccentBaseHeight, SubscriptShiftDown,
    SubscriptTopMax, SubscriptBaselineDropMin, SuperscriptShiftUp, SuperscriptShiftUpCramped,
    SuperscriptBottomMin, SuperscriptBaselineDropMax, SubSuperscriptGapMin,
    SuperscriptBottomMaxWithSubscript, SpaceAfterScript, UpperLimitGapMin, UpperLimitBaselineRiseMin,
    LowerLimitGapMin, LowerLimitBaselineDropMin, StackTopShiftUp, StackTopDisplayStyleShiftUp,
    StackBottomShiftDown, StackBottomDisplayStyleShiftDown, StackGapMin, StackDisplayStyleGapMin,
    StretchStackTopShiftUp, StretchStackBottomShiftDown, StretchStackGapAboveMin, StretchStackGapBelowMin,
    FractionNumeratorShiftUp, FractionNumeratorDisplayStyleShiftUp, FractionDenominatorShiftDown,
    FractionDenominatorDisplayStyleShiftDown, FractionNumeratorGapMin, FractionNumDisplayStyleGapMin,
    FractionRuleThickness, FractionDenominatorGapMin, FractionDenomDisplayStyleGapMin,
    SkewedFractionHorizontalGap, SkewedFractionVerticalGap, OverbarVerticalGap, OverbarRuleThickness,
    OverbarExtraAscender, UnderbarVerticalGap, UnderbarRuleThickness, UnderbarExtraDescender,
    RadicalVerticalGap, RadicalDisplayStyleVerticalGap, RadicalRuleThickness, RadicalExtraAscender,
    RadicalKernBeforeDegree, RadicalKernAfterDegree,
};
} // namespace scribola_layout::math::k

#include "scribola_layout/math.hpp"
#include "core_base/text.hpp"

namespace scribola_layout::math {
// Gives a stretched glyph run (variant or assembly) the character it shows,
// so that its text can be read back.
void name_stretched(Bx &b, char32_t c);
// Characters (Unicode scalar values) of UTF-8 text.
inline std::uint64_t chars_of(std::string_view s) {
    return core_base::text::utf8_count(s);
}
} // namespace scribola_layout::math
