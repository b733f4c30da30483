// The equation catalogue: the structure templates behind the Structures
// galleries, the ready-made equations and the symbol sets. Constant data; its
// order is what lookups and the gallery listing follow.
#include <string>

#include "objects/equation_cmds.hpp"

namespace scribola_engine::cmd::equation {

namespace {

using scribola_doc::math::LimLoc;

// The kind of a catalogue row, which says how its strings are read and at which level of the tree
// it lands. Nesting is not stored anywhere: it follows from position, since a Section row belongs
// to the nearest Group row above it and a Template row to the nearest Section row above it. Moving
// a row therefore can move it to another parent, and moving a Group or Section row takes along or
// leaves behind the rows that follow.
enum class Row : unsigned char { Group, Section, Template };

// One line of the flat table that build_gallery folds into groups, sections and templates. The
// rows are filled by position and four of the five fields share one type, so swapping a label and
// its linear text still compiles and shows up only in the gallery. The views point at string
// literals, which live as long as the program, so copying a row's fields into the tree copies no
// text and leaves nothing to free.
struct CatalogueRow {
    // Decides which fields build_gallery reads: a and b for a Group, a alone for a Section, and
    // all four strings for a Template. Text put in a field that the kind does not use is dropped
    // without notice.
    Row kind;
    std::string_view a, b, c; // group id and label; section name; template id, label, linear
    // Where an operator's limits go, for templates whose linear text cannot tell: "int.limits" and
    // "int.stacked" both hold ∫_⬚^⬚▒⬚ and differ in this field alone. build_gallery compares the
    // spelling exactly, case included, and any other text gives the same result as the empty one,
    // no stated placement.
    std::string_view lim;     // "", "undOvr" or "subSup"
};

// U+2B1A marks an empty slot, U+2061 applies a function to what follows.
constexpr CatalogueRow CATALOGUE[] = {
    {Row::Group, "fraction", "Fraction", "", ""},
    {Row::Section, "Fraction", "", "", ""},
    {Row::Template, "frac.stacked", "Stacked Fraction", "⬚/⬚", ""},
    {Row::Template, "frac.skewed", "Skewed Fraction", "⬚⁄⬚", ""},
    {Row::Template, "frac.linear", "Linear Fraction", "⬚∕⬚", ""},
    {Row::Template, "frac.nobar", "Stacked, no bar", "⬚¦⬚", ""},
    {Row::Section, "Common Fractions", "", "", ""},
    {Row::Template, "frac.dydx", "Differential", "dy/dx", ""},
    {Row::Template, "frac.DyDx", "Change in y over change in x", "Δy/Δx", ""},
    {Row::Template, "frac.partial", "Partial Differential", "∂y/∂x", ""},
    {Row::Template, "frac.delta", "Small change", "δy/δx", ""},
    {Row::Template, "frac.pi2", "Pi Over 2", "π/2", ""},
    {Row::Template, "frac.half", "One half", "1/2", ""},
    {Row::Group, "script", "Script", "", ""},
    {Row::Section, "Subscripts and Superscripts", "", "", ""},
    {Row::Template, "script.sup", "Superscript", "⬚^⬚", ""},
    {Row::Template, "script.sub", "Subscript", "⬚_⬚", ""},
    {Row::Template, "script.subsup", "Subscript-Superscript", "⬚_⬚^⬚", ""},
    {Row::Template, "script.pre", "Left Subscript-Superscript", "_⬚^⬚▒⬚", ""},
    {Row::Section, "Common Subscripts and Superscripts", "", "", ""},
    {Row::Template, "script.xy2", "Subscript-Superscript", "x_y^2", ""},
    {Row::Template, "script.eiwt", "Exponential", "e^(−iωt)", ""},
    {Row::Template, "script.x2", "Square", "x^2", ""},
    {Row::Template, "script.pre1n", "Left Subscript-Superscript", "_1^n▒Y", ""},
    {Row::Group, "radical", "Radical", "", ""},
    {Row::Section, "Radicals", "", "", ""},
    {Row::Template, "rad.sqrt", "Square Root", "√⬚", ""},
    {Row::Template, "rad.nth", "Radical with Degree", "√(⬚&⬚)", ""},
    {Row::Template, "rad.sqrt2", "Square Root with Degree", "√(2&⬚)", ""},
    {Row::Template, "rad.cbrt", "Cube Root", "√(3&⬚)", ""},
    {Row::Section, "Common Radicals", "", "", ""},
    {Row::Template, "rad.quadratic", "Quadratic Root", "(−b±√(b^2−4ac))/2a", ""},
    {Row::Template, "rad.hyp", "Hypotenuse", "√(a^2+b^2)", ""},
    {Row::Group, "integral", "Integral", "", ""},
    {Row::Section, "Integrals", "", "", ""},
    {Row::Template, "int.plain", "Integral", "∫▒⬚", ""},
    {Row::Template, "int.limits", "Integral with Limits", "∫_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "int.stacked", "Integral with Stacked Limits", "∫_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "int.double", "Double Integral", "∬▒⬚", ""},
    {Row::Template, "int.doubleLimits", "Double Integral with Limits", "∬_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "int.doubleStacked", "Double Integral with Stacked Limits", "∬_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "int.triple", "Triple Integral", "∭▒⬚", ""},
    {Row::Template, "int.tripleLimits", "Triple Integral with Limits", "∭_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "int.tripleStacked", "Triple Integral with Stacked Limits", "∭_⬚^⬚▒⬚", "undOvr"},
    {Row::Section, "Contour Integrals", "", "", ""},
    {Row::Template, "int.contour", "Contour Integral", "∮▒⬚", ""},
    {Row::Template, "int.contourLimits", "Contour Integral with Limits", "∮_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "int.contourStacked", "Contour Integral with Stacked Limits", "∮_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "int.surface", "Surface Integral", "∯▒⬚", ""},
    {Row::Template, "int.surfaceLimits", "Surface Integral with Limits", "∯_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "int.surfaceStacked", "Surface Integral with Stacked Limits", "∯_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "int.volume", "Volume Integral", "∰▒⬚", ""},
    {Row::Template, "int.volumeLimits", "Volume Integral with Limits", "∰_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "int.volumeStacked", "Volume Integral with Stacked Limits", "∰_⬚^⬚▒⬚", "undOvr"},
    {Row::Section, "Differentials", "", "", ""},
    {Row::Template, "int.dx", "Differential x", "dx", ""},
    {Row::Template, "int.dy", "Differential y", "dy", ""},
    {Row::Template, "int.dtheta", "Differential theta", "dθ", ""},
    {Row::Group, "largeOperator", "Large\nOperator", "", ""},
    {Row::Section, "Summations", "", "", ""},
    {Row::Template, "nary.sum", "Summation", "∑▒⬚", ""},
    {Row::Template, "nary.sumLimits", "Summation with Limits", "∑_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "nary.sumScripts", "Summation with Subscript-Superscript Limits", "∑_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "nary.sumLower", "Summation with Lower Limit", "∑_⬚▒⬚", "undOvr"},
    {Row::Template, "nary.sumSub", "Summation with Subscript Limit", "∑_⬚▒⬚", "subSup"},
    {Row::Section, "Products and Coproducts", "", "", ""},
    {Row::Template, "nary.prod", "Product", "∏▒⬚", ""},
    {Row::Template, "nary.prodLimits", "Product with Limits", "∏_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "nary.prodScripts", "Product with Subscript-Superscript Limits", "∏_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "nary.prodLower", "Product with Lower Limit", "∏_⬚▒⬚", "undOvr"},
    {Row::Template, "nary.coprod", "Coproduct", "∐▒⬚", ""},
    {Row::Template, "nary.coprodLimits", "Coproduct with Limits", "∐_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "nary.coprodScripts", "Coproduct with Subscript-Superscript Limits", "∐_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "nary.coprodLower", "Coproduct with Lower Limit", "∐_⬚▒⬚", "undOvr"},
    {Row::Section, "Unions and Intersections", "", "", ""},
    {Row::Template, "nary.union", "Union", "⋃▒⬚", ""},
    {Row::Template, "nary.unionLimits", "Union with Limits", "⋃_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "nary.unionScripts", "Union with Subscript-Superscript Limits", "⋃_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "nary.unionLower", "Union with Lower Limit", "⋃_⬚▒⬚", "undOvr"},
    {Row::Template, "nary.intersection", "Intersection", "⋂▒⬚", ""},
    {Row::Template, "nary.intersectionLimits", "Intersection with Limits", "⋂_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "nary.intersectionScripts", "Intersection with Subscript-Superscript Limits", "⋂_⬚^⬚▒⬚", "subSup"},
    {Row::Template, "nary.intersectionLower", "Intersection with Lower Limit", "⋂_⬚▒⬚", "undOvr"},
    {Row::Section, "Other Large Operators", "", "", ""},
    {Row::Template, "nary.or", "Logical OR", "⋁▒⬚", ""},
    {Row::Template, "nary.orLimits", "Logical OR with Limits", "⋁_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "nary.and", "Logical AND", "⋀▒⬚", ""},
    {Row::Template, "nary.andLimits", "Logical AND with Limits", "⋀_⬚^⬚▒⬚", "undOvr"},
    {Row::Template, "nary.oplus", "Circled Plus", "⨁▒⬚", ""},
    {Row::Template, "nary.otimes", "Circled Times", "⨂▒⬚", ""},
    {Row::Template, "nary.odot", "Circled Dot", "⨀▒⬚", ""},
    {Row::Template, "nary.uplus", "Union with Plus", "⨄▒⬚", ""},
    {Row::Template, "nary.sqcup", "Square Union", "⨆▒⬚", ""},
    {Row::Section, "Common Large Operators", "", "", ""},
    {Row::Template, "nary.binomial", "Summation over binomials", "∑_k▒〖(n¦k)〗", "undOvr"},
    {Row::Template, "nary.sum0n", "Summation from 0 to n", "∑_(i=0)^n▒⬚", "undOvr"},
    {Row::Template, "nary.double", "Double summation", "∑_(0≤i≤m,0<j<n)▒P(i,j)", "undOvr"},
    {Row::Template, "nary.prodA", "Product of A", "∏_(k=1)^n▒A_k", "undOvr"},
    {Row::Template, "nary.unionXY", "Union of intersections", "⋃_(n=1)^m▒〖(X_n∩Y_n)〗", "undOvr"},
    {Row::Group, "bracket", "Bracket", "", ""},
    {Row::Section, "Brackets", "", "", ""},
    {Row::Template, "brk.paren", "Parentheses", "(⬚)", ""},
    {Row::Template, "brk.square", "Brackets", "[⬚]", ""},
    {Row::Template, "brk.brace", "Braces", "{⬚}", ""},
    {Row::Template, "brk.angle", "Angle Brackets", "⟨⬚⟩", ""},
    {Row::Template, "brk.floor", "Floor", "⌊⬚⌋", ""},
    {Row::Template, "brk.ceil", "Ceiling", "⌈⬚⌉", ""},
    {Row::Template, "brk.abs", "Vertical Bars", "|⬚|", ""},
    {Row::Template, "brk.norm", "Double Vertical Bars", "‖⬚‖", ""},
    {Row::Template, "brk.dbl", "Double Square Brackets", "⟦⬚⟧", ""},
    {Row::Template, "brk.leftSquare", "Left Bracket Twice", "├[⬚[┤", ""},
    {Row::Template, "brk.rightSquare", "Right Bracket Twice", "├]⬚]┤", ""},
    {Row::Template, "brk.outward", "Outward Brackets", "├]⬚[┤", ""},
    {Row::Section, "Brackets with Separators", "", "", ""},
    {Row::Template, "brk.parenSep", "Parentheses with Separator", "(⬚│⬚)", ""},
    {Row::Template, "brk.braceSep", "Braces with Separator", "{⬚│⬚}", ""},
    {Row::Template, "brk.angleSep", "Angle Brackets with Separator", "⟨⬚│⬚⟩", ""},
    {Row::Template, "brk.angleSep2", "Angle Brackets with Two Separators", "⟨⬚│⬚│⬚⟩", ""},
    {Row::Section, "Single Brackets", "", "", ""},
    {Row::Template, "brk.leftParen", "Single Left Parenthesis", "(⬚┤", ""},
    {Row::Template, "brk.rightParen", "Single Right Parenthesis", "├⬚)", ""},
    {Row::Template, "brk.leftSquareOnly", "Single Left Bracket", "[⬚┤", ""},
    {Row::Template, "brk.rightSquareOnly", "Single Right Bracket", "├⬚]", ""},
    {Row::Template, "brk.leftBrace", "Single Left Brace", "{⬚┤", ""},
    {Row::Template, "brk.rightBrace", "Single Right Brace", "├⬚}", ""},
    {Row::Template, "brk.leftBar", "Single Left Bar", "├|⬚┤", ""},
    {Row::Template, "brk.leftAngle", "Single Left Angle", "⟨⬚┤", ""},
    {Row::Section, "Cases and Stacks", "", "", ""},
    {Row::Template, "brk.cases2", "Cases (Two Conditions)", "{█(⬚@⬚)┤", ""},
    {Row::Template, "brk.cases3", "Cases (Three Conditions)", "{█(⬚@⬚@⬚)┤", ""},
    {Row::Template, "brk.stack2", "Stack Object", "█(⬚@⬚)", ""},
    {Row::Template, "brk.stack3", "Stack Object (Three)", "█(⬚@⬚@⬚)", ""},
    {Row::Template, "brk.binom", "Binomial Coefficient", "(⬚¦⬚)", ""},
    {Row::Template, "brk.binomAngle", "Binomial Coefficient with Angle Brackets", "⟨⬚¦⬚⟩", ""},
    {Row::Section, "Common Brackets", "", "", ""},
    {Row::Template, "brk.casesAbs", "Absolute value cases", "f(x)={█(−x,&x<0@x,&x≥0)┤", ""},
    {Row::Template, "brk.nk", "Binomial Coefficient", "(n¦k)", ""},
    {Row::Template, "brk.nk2", "Binomial Coefficient (angle)", "⟨n¦k⟩", ""},
    {Row::Group, "function", "Function", "", ""},
    {Row::Section, "Trigonometric Functions", "", "", ""},
    {Row::Template, "fn.sin", "Sine Function", "sin\u2061⬚", ""},
    {Row::Template, "fn.cos", "Cosine Function", "cos\u2061⬚", ""},
    {Row::Template, "fn.tan", "Tangent Function", "tan\u2061⬚", ""},
    {Row::Template, "fn.csc", "Cosecant Function", "csc\u2061⬚", ""},
    {Row::Template, "fn.sec", "Secant Function", "sec\u2061⬚", ""},
    {Row::Template, "fn.cot", "Cotangent Function", "cot\u2061⬚", ""},
    {Row::Section, "Inverse Functions", "", "", ""},
    {Row::Template, "fn.asin", "Inverse Sine Function", "sin^(−1)\u2061⬚", ""},
    {Row::Template, "fn.acos", "Inverse Cosine Function", "cos^(−1)\u2061⬚", ""},
    {Row::Template, "fn.atan", "Inverse Tangent Function", "tan^(−1)\u2061⬚", ""},
    {Row::Template, "fn.acsc", "Inverse Cosecant Function", "csc^(−1)\u2061⬚", ""},
    {Row::Template, "fn.asec", "Inverse Secant Function", "sec^(−1)\u2061⬚", ""},
    {Row::Template, "fn.acot", "Inverse Cotangent Function", "cot^(−1)\u2061⬚", ""},
    {Row::Section, "Hyperbolic Functions", "", "", ""},
    {Row::Template, "fn.sinh", "Hyperbolic Sine Function", "sinh\u2061⬚", ""},
    {Row::Template, "fn.cosh", "Hyperbolic Cosine Function", "cosh\u2061⬚", ""},
    {Row::Template, "fn.tanh", "Hyperbolic Tangent Function", "tanh\u2061⬚", ""},
    {Row::Template, "fn.csch", "Hyperbolic Cosecant Function", "csch\u2061⬚", ""},
    {Row::Template, "fn.sech", "Hyperbolic Secant Function", "sech\u2061⬚", ""},
    {Row::Template, "fn.coth", "Hyperbolic Cotangent Function", "coth\u2061⬚", ""},
    {Row::Section, "Inverse Hyperbolic Functions", "", "", ""},
    {Row::Template, "fn.asinh", "Inverse Hyperbolic Sine Function", "sinh^(−1)\u2061⬚", ""},
    {Row::Template, "fn.acosh", "Inverse Hyperbolic Cosine Function", "cosh^(−1)\u2061⬚", ""},
    {Row::Template, "fn.atanh", "Inverse Hyperbolic Tangent Function", "tanh^(−1)\u2061⬚", ""},
    {Row::Template, "fn.acsch", "Inverse Hyperbolic Cosecant Function", "csch^(−1)\u2061⬚", ""},
    {Row::Template, "fn.asech", "Inverse Hyperbolic Secant Function", "sech^(−1)\u2061⬚", ""},
    {Row::Template, "fn.acoth", "Inverse Hyperbolic Cotangent Function", "coth^(−1)\u2061⬚", ""},
    {Row::Section, "Common Functions", "", "", ""},
    {Row::Template, "fn.sintheta", "Sine theta", "sin\u2061θ", ""},
    {Row::Template, "fn.cos2x", "Cosine 2x", "cos\u20612x", ""},
    {Row::Template, "fn.tanIdentity", "Tangent formula", "tan\u2061θ=sin\u2061θ/cos\u2061θ", ""},
    {Row::Group, "accent", "Accent", "", ""},
    {Row::Section, "Accents", "", "", ""},
    {Row::Template, "acc.dot", "Dot", "⬚\u0307", ""},
    {Row::Template, "acc.ddot", "Double Dot", "⬚\u0308", ""},
    {Row::Template, "acc.dddot", "Triple Dot", "⬚\u20DB", ""},
    {Row::Template, "acc.hat", "Hat", "⬚\u0302", ""},
    {Row::Template, "acc.check", "Check", "⬚\u030C", ""},
    {Row::Template, "acc.acute", "Acute", "⬚\u0301", ""},
    {Row::Template, "acc.grave", "Grave", "⬚\u0300", ""},
    {Row::Template, "acc.breve", "Breve", "⬚\u0306", ""},
    {Row::Template, "acc.tilde", "Tilde", "⬚\u0303", ""},
    {Row::Template, "acc.bar", "Bar", "⬚\u0305", ""},
    {Row::Template, "acc.dbar", "Double Bar", "⬚\u033F", ""},
    {Row::Template, "acc.overbrace", "Overbrace", "⏞⬚", ""},
    {Row::Template, "acc.underbrace", "Underbrace", "⏟⬚", ""},
    {Row::Template, "acc.braceAbove", "Grouping Character Above", "⏞(⬚)┴⬚", ""},
    {Row::Template, "acc.braceBelow", "Grouping Character Below", "⏟(⬚)┬⬚", ""},
    {Row::Template, "acc.leftArrow", "Leftwards Arrow Above", "⬚\u20D6", ""},
    {Row::Template, "acc.rightArrow", "Rightwards Arrow Above", "⬚\u20D7", ""},
    {Row::Template, "acc.bothArrow", "Left Right Arrow Above", "⬚\u20E1", ""},
    {Row::Template, "acc.leftHarpoon", "Leftwards Harpoon Above", "⬚\u20D0", ""},
    {Row::Template, "acc.rightHarpoon", "Rightwards Harpoon Above", "⬚\u20D1", ""},
    {Row::Section, "Boxed Formulas", "", "", ""},
    {Row::Template, "acc.boxed", "Boxed Formula", "▭(⬚)", ""},
    {Row::Template, "acc.boxedPythagoras", "Boxed Formula (example)", "▭(a^2=b^2+c^2)", ""},
    {Row::Section, "Overbars and Underbars", "", "", ""},
    {Row::Template, "acc.overbar", "Overbar", "¯(⬚)", ""},
    {Row::Template, "acc.underbar", "Underbar", "▁(⬚)", ""},
    {Row::Section, "Common Accent Objects", "", "", ""},
    {Row::Template, "acc.vecA", "Vector A", "A\u20D7", ""},
    {Row::Template, "acc.vecAB", "Vector AB", "(AB)\u20E1", ""},
    {Row::Template, "acc.xbar", "x bar", "x\u0305", ""},
    {Row::Template, "acc.notAxorB", "A xor B", "¯(A⊕B)", ""},
    {Row::Group, "limitLog", "Limit and\nLog", "", ""},
    {Row::Section, "Functions", "", "", ""},
    {Row::Template, "lim.logBase", "Logarithm with Base", "log_⬚\u2061⬚", ""},
    {Row::Template, "lim.log", "Logarithm", "log\u2061⬚", ""},
    {Row::Template, "lim.lim", "Limit", "lim┬⬚\u2061⬚", ""},
    {Row::Template, "lim.min", "Minimum", "min┬⬚\u2061⬚", ""},
    {Row::Template, "lim.max", "Maximum", "max┬⬚\u2061⬚", ""},
    {Row::Template, "lim.ln", "Natural Logarithm", "ln\u2061⬚", ""},
    {Row::Section, "Common Functions", "", "", ""},
    {Row::Template, "lim.e", "Limit Example", "lim┬(n→∞)\u2061〖(1+1/n)^n〗", ""},
    {Row::Template, "lim.maxExample", "Maximum Example", "max┬(0≤x≤1)\u2061〖xe^(−x^2)〗", ""},
    {Row::Group, "operator", "Operator", "", ""},
    {Row::Section, "Common Operators", "", "", ""},
    {Row::Template, "op.colonEq", "Colon Equal", "≔", ""},
    {Row::Template, "op.eqeq", "Equal Equal", "==", ""},
    {Row::Template, "op.plusEq", "Plus Equal", "+=", ""},
    {Row::Template, "op.minusEq", "Minus Equal", "−=", ""},
    {Row::Template, "op.defEq", "Equal by Definition", "≝", ""},
    {Row::Template, "op.measured", "Measured By", "≞", ""},
    {Row::Template, "op.delta", "Delta Equal To", "≜", ""},
    {Row::Section, "Operator Structures", "", "", ""},
    {Row::Template, "op.leftArrowBelow", "Left Arrow with Text Below", "⟵┬⬚", ""},
    {Row::Template, "op.rightArrowBelow", "Right Arrow with Text Below", "⟶┬⬚", ""},
    {Row::Template, "op.leftArrowAbove", "Left Arrow with Text Above", "⟵┴⬚", ""},
    {Row::Template, "op.rightArrowAbove", "Right Arrow with Text Above", "⟶┴⬚", ""},
    {Row::Template, "op.LeftArrowBelow", "Double Left Arrow with Text Below", "⟸┬⬚", ""},
    {Row::Template, "op.RightArrowBelow", "Double Right Arrow with Text Below", "⟹┬⬚", ""},
    {Row::Template, "op.LeftArrowAbove", "Double Left Arrow with Text Above", "⟸┴⬚", ""},
    {Row::Template, "op.RightArrowAbove", "Double Right Arrow with Text Above", "⟹┴⬚", ""},
    {Row::Template, "op.bothArrowBelow", "Left Right Arrow with Text Below", "⟷┬⬚", ""},
    {Row::Template, "op.bothArrowAbove", "Left Right Arrow with Text Above", "⟷┴⬚", ""},
    {Row::Template, "op.BothArrowBelow", "Double Left Right Arrow with Text Below", "⟺┬⬚", ""},
    {Row::Template, "op.BothArrowAbove", "Double Left Right Arrow with Text Above", "⟺┴⬚", ""},
    {Row::Template, "op.colonEqAbove", "Text over Colon Equal", "≔┴⬚", ""},
    {Row::Template, "op.eqAbove", "Text over Equal", "=┴⬚", ""},
    {Row::Section, "Common Operator Structures", "", "", ""},
    {Row::Template, "op.yields", "Yields", "⟶┴(yields)", ""},
    {Row::Template, "op.deltaArrow", "Delta over arrow", "⟶┴∆", ""},
    {Row::Group, "matrix", "Matrix", "", ""},
    {Row::Section, "Empty Matrices", "", "", ""},
    {Row::Template, "mat.1x2", "1×2 Empty Matrix", "■(⬚&⬚)", ""},
    {Row::Template, "mat.2x1", "2×1 Empty Matrix", "■(⬚@⬚)", ""},
    {Row::Template, "mat.1x3", "1×3 Empty Matrix", "■(⬚&⬚&⬚)", ""},
    {Row::Template, "mat.3x1", "3×1 Empty Matrix", "■(⬚@⬚@⬚)", ""},
    {Row::Template, "mat.2x2", "2×2 Empty Matrix", "■(⬚&⬚@⬚&⬚)", ""},
    {Row::Template, "mat.2x3", "2×3 Empty Matrix", "■(⬚&⬚&⬚@⬚&⬚&⬚)", ""},
    {Row::Template, "mat.3x2", "3×2 Empty Matrix", "■(⬚&⬚@⬚&⬚@⬚&⬚)", ""},
    {Row::Template, "mat.3x3", "3×3 Empty Matrix", "■(⬚&⬚&⬚@⬚&⬚&⬚@⬚&⬚&⬚)", ""},
    {Row::Section, "Dots", "", "", ""},
    {Row::Template, "mat.cdots", "Midline Dots", "⋯", ""},
    {Row::Template, "mat.ldots", "Baseline Dots", "…", ""},
    {Row::Template, "mat.vdots", "Vertical Dots", "⋮", ""},
    {Row::Template, "mat.ddots", "Diagonal Dots", "⋱", ""},
    {Row::Template, "mat.adots", "Up Diagonal Dots", "⋰", ""},
    {Row::Section, "Identity Matrices", "", "", ""},
    {Row::Template, "mat.id2", "2×2 Identity Matrix", "■(1&0@0&1)", ""},
    {Row::Template, "mat.id2zeros", "2×2 Identity Matrix (sparse)", "■(1&⬚@⬚&1)", ""},
    {Row::Template, "mat.id3", "3×3 Identity Matrix", "■(1&0&0@0&1&0@0&0&1)", ""},
    {Row::Template, "mat.id3zeros", "3×3 Identity Matrix (sparse)", "■(1&⬚&⬚@⬚&1&⬚@⬚&⬚&1)", ""},
    {Row::Section, "Matrices with Brackets", "", "", ""},
    {Row::Template, "mat.paren", "2×2 Matrix in Parentheses", "(■(⬚&⬚@⬚&⬚))", ""},
    {Row::Template, "mat.square", "2×2 Matrix in Brackets", "[■(⬚&⬚@⬚&⬚)]", ""},
    {Row::Template, "mat.det", "2×2 Determinant", "|■(⬚&⬚@⬚&⬚)|", ""},
    {Row::Template, "mat.norm", "2×2 Matrix in Double Bars", "‖■(⬚&⬚@⬚&⬚)‖", ""},
    {Row::Section, "Sparse Matrices", "", "", ""},
    {Row::Template, "mat.sparse", "n×n Matrix", "(■(a_11&⋯&a_(1n)@⋮&⋱&⋮@a_(m1)&⋯&a_(mn)))", ""},
    {Row::Template, "mat.identityN", "n×n Identity Matrix", "[■(1&0&⋯&0@0&1&⋯&0@⋮&⋮&⋱&⋮@0&0&⋯&1)]", ""},
};

// Turns the flat table into the nested gallery in one pass, keeping table order at each level. The
// last group and its last section act as the cursor: a Group row opens a new group, a Section row
// opens a section in it, and a Template row is appended there. The first ten templates show it:
// four land in "Fraction", the "Common Fractions" row opens a second section for the next six, and
// the "script" row then starts a new group.
std::vector<StructureGroup> build_gallery() {
    // Groups may move in memory while this vector grows, so the loop reaches the current one
    // through back() each time instead of keeping a pointer or reference to it across rows.
    std::vector<StructureGroup> out;
    // The rows must be visited from top to bottom, because each one is placed by what came before
    // it. Sorting or filtering the table first would attach templates to the wrong section.
    for (const CatalogueRow& r : CATALOGUE) {
        // The three enumerators are all handled and there is no default, so a row of a newly added
        // kind would pass through here and add nothing until it gets its own case.
        switch (r.kind) {
        case Row::Group:
            // The group starts with no sections, so the row after a Group row has to be a Section
            // row. A Template row there would call back() on an empty vector, which is undefined
            // behaviour and not a reported error.
            out.push_back({r.a, r.b, {}});
            // Without this break the Group row would run on into the next case and also open a
            // section named after the group's id.
            break;
        case Row::Section:
            // Needs a group to be open already, which holds because the table starts with a Group
            // row. Section names need not be unique: "Common Functions" occurs under both
            // "function" and "limitLog", so a section is identified by its group as well as its
            // name.
            out.back().sections.push_back({r.a, {}});
            break;
        // The braces give lim a scope of its own. If another case label were added below without
        // them, its jump would cross the initialisation of lim and the code would not compile.
        case Row::Template: {
            // Declared afresh for each template, so a placement never carries over from the row
            // before: "int.stacked" gets UndOvr and the next row, "int.double", is back to no
            // value. An empty optional means that the catalogue states no placement; it is not a
            // third kind of placement.
            std::optional<LimLoc> lim;
            if (r.lim == "undOvr")
                lim = LimLoc::UndOvr;
            else if (r.lim == "subSup")
                lim = LimLoc::SubSup;
            // Relies on two open levels, a group and a section within it. The braces fill
            // StructureTemplate by position, so this order has to match its id, label, linear and
            // lim_loc fields; the first three are all string views, and the compiler would not
            // notice if they were swapped.
            out.back().sections.back().templates.push_back({r.a, r.b, r.c, lim});
            break;
        }
        }
    }
    // The local vector is moved or built directly in the caller's object, so no deep copy of the
    // tree is made. No pointer to a template has been handed out yet at this point; find_template
    // takes its pointers from the finished gallery.
    return out;
}

// Function names are followed by U+2061, the minus signs are U+2212.
constexpr BuiltinEquation BUILTINS[] = {
    {"pythagoras", "Sides of a right triangle", "a^2+b^2=c^2"},
    {"area", "Circle area from its radius", "A=πr^2"},
    {"quadratic", "Roots of ax²+bx+c", "x=(−b±√(b^2−4ac))/2a"},
    {"binomial", "Binomial expansion of (x+a)ⁿ", "(x+a)^n=∑_(k=0)^n▒〖(n¦k) x^k a^(n−k)〗"},
    {"expansion", "Power series of (1+x)ⁿ", "(1+x)^n=1+nx/1!+(n(n−1)x^2)/2!+⋯"},
    {"euler", "Euler's identity", "e^(iπ)+1=0"},
    {"derivative", "Derivative as a limit", "f'(x)=lim┬(h→0)\u2061〖(f(x+h)−f(x))/h〗"},
    {"taylor", "Exponential series", "e^x=1+x/1!+x^2/2!+x^3/3!+⋯,  −∞<x<∞"},
    {"gaussian", "Integral of e^(−x²)", "∫_(−∞)^∞▒e^(−x^2) dx=√π"},
    {"fourier", "Sine and cosine series of f(x)",
     "f(x)=a_0+∑_(n=1)^∞▒〖(a_n cos\u2061〖nπx/L〗+b_n sin\u2061〖nπx/L〗)〗"},
    {"trig1", "Sum or difference of sines",
     "sin\u2061α±sin\u2061β=2 sin\u2061〖1/2(α±β)〗 cos\u2061〖1/2(α∓β)〗"},
    {"trig2", "Sum of cosines", "cos\u2061α+cos\u2061β=2 cos\u2061〖1/2(α+β)〗 cos\u2061〖1/2(α−β)〗"},
    {"normal", "Normal probability density", "f(x)=1/(σ√(2π)) e^(−(x−μ)^2/(2σ^2))"},
    {"bayes", "Bayes' rule", "P(A|B)=(P(B|A)P(A))/P(B)"},
};

// As offered, repeats included.
constexpr SymbolSet SYMBOLS[] = {
    {"Basic Math", "±∞=≠~×÷!∝<≪>≫≤≥∓≅≈≡∀∁∂√∛∜∪∩∅%°℉℃∆∇∃∄∈∋←↑→↓↔∴+−¬αβγδεϵθϑμπρστφωω∗∙⋮⋯⋰⋱ℵℶ∎"},
    {"Greek Letters", "αβγδεϵζηθϑικλμνξοπϖρϱσςτυφϕχψωΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ"},
    {"Letter-Like Symbols", "∀∁ℂ∂ðℇϝℱℊℋℌℍℎℏıℑȷℒℓℕ℘ℙℚℛℜℝℤ℧Åℬℭℰℯℳℴℵℶℷℸⅅⅆⅇⅈⅉ"},
    {"Operators", "+−÷×±∓∝∕∗∘∙√∛∜∩∪⊎⊓⊔∧∨⊕⊖⊗⊘⊙⊚⊛⊞⊟⊠⊡⋄⋅⋆⋉⋊∔∸∖≀=≠<>≤≥≮≰≯≱≡∼≃≈≅≢≄≉≇∝≪≫∈∋∉⊂⊃⊆⊇≺≻≼≽⊏⊐⊑⊒∥⊥⊢⊣⋈≍∴∵∷≐≑≒≓≔≕≖≗≜≝≞≟∑∫∬∭∮∯∰∏∐⋂⋃⋀⋁⨀⨁⨂⨄⨆"},
    {"Arrows", "←→↑↓↔↕⇐⇒⇑⇓⇔⇕⟵⟶⟷⟸⟹⟺↦⟼↩↪↼↽⇀⇁↿↾⇃⇂⇋⇌⇄⇆⇇⇉⇈⇊↖↗↘↙↶↷↺↻⊸↜↝↞↠↢↣↫↬↭⇚⇛↰↱⇝"},
    {"Negated Relations", "≠≮≯≰≱≢≁≄≉≇≭≨≩⊀⊁⋠⋡∉∌⊄⊅⊈⊉⊊⊋⋢⋣⋦⋧⋨⋩⋪⋫⋬⋭∤∦⊬⊭⊮⊯∄"},
    {"Scripts", "𝒜ℬ𝒞𝒟ℰℱ𝒢ℋℐ𝒥𝒦ℒℳ𝒩𝒪𝒫𝒬ℛ𝒮𝒯𝒰𝒱𝒲𝒳𝒴𝒵𝒶𝒷𝒸𝒹ℯ𝒻ℊ𝒽𝒾𝒿𝓀𝓁𝓂𝓃ℴ𝓅𝓆𝓇𝓈𝓉𝓊𝓋𝓌𝓍𝓎𝓏𝔄𝔅ℭ𝔇𝔈𝔉𝔊ℌℑ𝔍𝔎𝔏𝔐𝔑𝔒𝔓𝔔ℜ𝔖𝔗𝔘𝔙𝔚𝔛𝔜ℨ𝔸𝔹ℂ𝔻𝔼𝔽𝔾ℍ𝕀𝕁𝕂𝕃𝕄ℕ𝕆ℙℚℝ𝕊𝕋𝕌𝕍𝕎𝕏𝕐ℤ"},
    {"Geometry", "∟∠∡∢⊾⊿⋕⊥∤∥∦∶∷∴∵∎△▭▱○◊□◇⊡⊙"},
};

} // namespace

// Gives every caller the same gallery, which is built on the first call and kept. The reference is
// const and nothing here changes the vector afterwards, so references and pointers to its elements
// stay good until static objects are destroyed at program exit. find_template depends on this when
// it returns an address inside it.
const std::vector<StructureGroup>& structure_gallery() {
    // Initialisation of a function-local static runs once even when several threads make the first
    // call together; the others wait for it to finish. If building throws, for instance for lack
    // of memory, the static counts as not initialised and the next call tries again.
    static const std::vector<StructureGroup> gallery = build_gallery();
    return gallery;
}

// Searches the gallery from front to back, so if an id were ever entered twice the earlier row
// would win and the later one could not be reached by id. "script.sup", for example, is found on
// the eleventh comparison, after the ten fraction templates. Case matters, since
// "op.leftArrowBelow" and "op.LeftArrowBelow" are different arrows, and so does length: "rad.sqrt"
// does not match "rad.sqrt2". The caller gets a pointer it does not own and must not delete.
const StructureTemplate* find_template(std::string_view id) {
    // All three loops bind by reference on purpose of the result: &t must be the address of the
    // element in the shared gallery. With a loop variable taken by value, the returned pointer
    // would refer to a copy that is gone once the function returns.
    for (const StructureGroup& g : structure_gallery())
        for (const StructureSection& sec : g.sections)
            for (const StructureTemplate& t : sec.templates)
                if (t.id == id)
                    return &t;
    // An unknown id is an ordinary outcome, reached after comparing with every template, so the
    // result has to be tested before it is used.
    return nullptr;
}

// A view of the ready-made equations in table order. Nothing is copied or built, and the view
// stays valid for the whole run because the array is a namespace-scope constant.
std::span<const BuiltinEquation> builtin_equations() {
    // The array converts to a span that takes its length from the array type, now 14, so adding an
    // equation to the table needs no change here.
    return BUILTINS;
}

// A view of the symbol sets, also without a copy. Sets overlap: ≠ is in "Basic Math", "Operators"
// and "Negated Relations", so a character alone does not tell which set it came from.
std::span<const SymbolSet> symbol_sets() {
    // Each set keeps its symbols in one unbroken string with no separators. In UTF-8 a symbol
    // takes several bytes, two for ± and four for 𝒜, so a reader has to step by code point:
    // chars.size() is a byte count, and cutting at any byte could split a symbol.
    return SYMBOLS;
}

} // namespace scribola_engine::cmd::equation
