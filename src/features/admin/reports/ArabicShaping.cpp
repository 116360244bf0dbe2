/*
 * Replaces Arabic-script letters by presentation forms in one pass over the text, without
 * reordering it. For each character the letter table says whether it is covered and which forms it
 * has; the character before it decides whether it is joined from behind, and the one after it
 * whether it reaches forward. Neighbours are read from the input, not from the shaped output,
 * because the tables know letters by their base codes. Lam followed by an alef is handled ahead of
 * the general rule and uses up two characters.
 */
#include "ArabicShaping.h"

#include <array>
#include <optional>

namespace orvella::features::admin::reports {

namespace {

// One table row. The forms stand in the order of the Form values, so a Form serves directly as the
// index.
struct Letter {
    char16_t code;
    // Isolated, final, initial, medial; `count` of them exist (0: the letter is written unchanged).
    std::array<char16_t, 4> forms;
    // Slots from `count` on are zero, so formFor must not pick an index beyond it, or a null
    // character would land in the text.
    int count;
};

// Every covered letter with its presentation forms.
constexpr std::array letters{
    Letter{0x0621, {0xFE80}, 1},
    Letter{0x0622, {0xFE81, 0xFE82}, 2},
    Letter{0x0623, {0xFE83, 0xFE84}, 2},
    Letter{0x0624, {0xFE85, 0xFE86}, 2},
    Letter{0x0625, {0xFE87, 0xFE88}, 2},
    Letter{0x0626, {0xFE89, 0xFE8A, 0xFE8B, 0xFE8C}, 4},
    Letter{0x0627, {0xFE8D, 0xFE8E}, 2},
    Letter{0x0628, {0xFE8F, 0xFE90, 0xFE91, 0xFE92}, 4},
    Letter{0x0629, {0xFE93, 0xFE94}, 2},
    Letter{0x062A, {0xFE95, 0xFE96, 0xFE97, 0xFE98}, 4},
    Letter{0x062B, {0xFE99, 0xFE9A, 0xFE9B, 0xFE9C}, 4},
    Letter{0x062C, {0xFE9D, 0xFE9E, 0xFE9F, 0xFEA0}, 4},
    Letter{0x062D, {0xFEA1, 0xFEA2, 0xFEA3, 0xFEA4}, 4},
    Letter{0x062E, {0xFEA5, 0xFEA6, 0xFEA7, 0xFEA8}, 4},
    Letter{0x062F, {0xFEA9, 0xFEAA}, 2},
    Letter{0x0630, {0xFEAB, 0xFEAC}, 2},
    Letter{0x0631, {0xFEAD, 0xFEAE}, 2},
    Letter{0x0632, {0xFEAF, 0xFEB0}, 2},
    Letter{0x0633, {0xFEB1, 0xFEB2, 0xFEB3, 0xFEB4}, 4},
    Letter{0x0634, {0xFEB5, 0xFEB6, 0xFEB7, 0xFEB8}, 4},
    Letter{0x0635, {0xFEB9, 0xFEBA, 0xFEBB, 0xFEBC}, 4},
    Letter{0x0636, {0xFEBD, 0xFEBE, 0xFEBF, 0xFEC0}, 4},
    Letter{0x0637, {0xFEC1, 0xFEC2, 0xFEC3, 0xFEC4}, 4},
    Letter{0x0638, {0xFEC5, 0xFEC6, 0xFEC7, 0xFEC8}, 4},
    Letter{0x0639, {0xFEC9, 0xFECA, 0xFECB, 0xFECC}, 4},
    Letter{0x063A, {0xFECD, 0xFECE, 0xFECF, 0xFED0}, 4},
    Letter{0x0640, {}, 0},
    Letter{0x0641, {0xFED1, 0xFED2, 0xFED3, 0xFED4}, 4},
    Letter{0x0642, {0xFED5, 0xFED6, 0xFED7, 0xFED8}, 4},
    Letter{0x0643, {0xFED9, 0xFEDA, 0xFEDB, 0xFEDC}, 4},
    Letter{0x0644, {0xFEDD, 0xFEDE, 0xFEDF, 0xFEE0}, 4},
    Letter{0x0645, {0xFEE1, 0xFEE2, 0xFEE3, 0xFEE4}, 4},
    Letter{0x0646, {0xFEE5, 0xFEE6, 0xFEE7, 0xFEE8}, 4},
    Letter{0x0647, {0xFEE9, 0xFEEA, 0xFEEB, 0xFEEC}, 4},
    Letter{0x0648, {0xFEED, 0xFEEE}, 2},
    Letter{0x0649, {0xFEEF, 0xFEF0}, 2},
    Letter{0x064A, {0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4}, 4},
    Letter{0x067E, {0xFB56, 0xFB57, 0xFB58, 0xFB59}, 4},
    Letter{0x0686, {0xFB7A, 0xFB7B, 0xFB7C, 0xFB7D}, 4},
    Letter{0x0695, {}, 0},
    Letter{0x0698, {0xFB8A, 0xFB8B}, 2},
    Letter{0x06A4, {0xFB6A, 0xFB6B, 0xFB6C, 0xFB6D}, 4},
    Letter{0x06AF, {0xFB92, 0xFB93, 0xFB94, 0xFB95}, 4},
    Letter{0x06B5, {}, 0},
    Letter{0x06BE, {0xFBAA, 0xFBAB, 0xFBAC, 0xFBAD}, 4},
    Letter{0x06C6, {0xFBD9, 0xFBDA}, 2},
    Letter{0x06C7, {0xFBD7, 0xFBD8}, 2},
    Letter{0x06CA, {}, 0},
    Letter{0x06CE, {}, 0},
    Letter{0x06D5, {}, 0},
    Letter{0xFBEA, {}, 0},
};

// Letters after which the next letter starts anew.
constexpr std::array<char16_t, 17> nonJoining{0x0622, 0x0623, 0x0625, 0x0627, 0x062F, 0x0630,
                                              0x0631, 0x0632, 0x0648, 0x0649, 0x0624, 0x0629,
                                              0x0698, 0x06A4, 0x0695, 0x06CE, 0x06C6};

// An alef that merges with a preceding lam, and the two shapes of the ligature. There is no
// initial or medial shape, because these alefs do not join the letter after them.
struct LamAlef {
    char16_t alef;
    char16_t isolated;
    char16_t final;
};
constexpr std::array<LamAlef, 4> lamAlefs{LamAlef{0x0627, 0xFEFB, 0xFEFC}, LamAlef{0x0622, 0xFEF5, 0xFEF6},
                                          LamAlef{0x0623, 0xFEF7, 0xFEF8}, LamAlef{0x0625, 0xFEF9, 0xFEFA}};
constexpr char16_t lam = 0x0644;

// Linear search by base code. The result points into the constant table, so it stays valid; null
// means that the character is not covered.
const Letter *letterOf(QChar c)
{
    for (const Letter &letter : letters) {
        if (letter.code == c.unicode())
            return &letter;
    }
    return nullptr;
}

// True when `c` connects to the letter after it. A character outside the table, such as a space or
// a Latin letter, breaks the connection, so the next letter starts anew.
bool joinsNext(QChar c)
{
    if (!letterOf(c))
        return false;
    for (const char16_t code : nonJoining) {
        if (code == c.unicode())
            return false;
    }
    return true;
}

// The ligature that starts at `i`, if any. A lam at the very end of the text has no partner, and
// the size test keeps the look-ahead inside the string.
std::optional<LamAlef> lamAlefAt(const QString &text, qsizetype i)
{
    if (text.at(i).unicode() != lam || i + 1 >= text.size())
        return std::nullopt;
    for (const LamAlef &pair : lamAlefs) {
        if (pair.alef == text.at(i + 1).unicode())
            return pair;
    }
    return std::nullopt;
}

enum Form { Isolated = 0, Final = 1, Initial = 2, Medial = 3 };

// Picks the form from the neighbours, stepping down to one the letter has. With neighbours on both
// sides, a letter with four forms is medial, one with two (alef) is final, and one with a single
// form stays isolated.
Form formFor(const Letter &letter, bool prev, bool next)
{
    if (prev && next)
        return letter.count == 4 ? Medial : letter.count >= 2 ? Final : Isolated;
    if (prev)
        return letter.count >= 2 ? Final : Isolated;
    // A two-form letter has no initial shape, so an alef at the start of a word stays isolated.
    if (next)
        return letter.count > 2 ? Initial : Isolated;
    return Isolated;
}

} // namespace

bool containsArabicLetters(const QString &text)
{
    for (const QChar c : text) {
        if (letterOf(c))
            return true;
    }
    return false;
}

// Traced for beh, alef, beh (0628 0627 0628): the first has only a next letter and becomes initial
// FE91; alef is joined from behind and has two forms, so it becomes final FE8E; alef does not join
// onward, so the last beh is isolated FE8F.
QString shapeArabicName(const QString &text)
{
    if (!containsArabicLetters(text))
        return text;
    QString shaped;
    // Enough for any input, since each step writes one character and a ligature takes up two.
    shaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const Letter *letter = letterOf(c);
        if (!letter) {
            shaped.append(c);
            continue;
        }
        const bool prev = i > 0 && joinsNext(text.at(i - 1));
        // Must come before the general rule, which would write lam and alef as two separate forms.
        if (const std::optional<LamAlef> pair = lamAlefAt(text, i)) {
            // After a joining letter the ligature must join it too, or the word breaks in two.
            shaped.append(QChar(prev ? pair->final : pair->isolated));
            // Skips the alef. The letter after it still looks back at that alef in the input,
            // finds it non-joining and starts anew.
            ++i;
            continue;
        }
        // Such a letter has no form to look up, yet it can still connect its neighbours: a beh
        // after 0640 counts as joined.
        if (letter->count == 0) {
            shaped.append(c);
            continue;
        }
        const bool next = i + 1 < text.size() && letterOf(text.at(i + 1));
        shaped.append(QChar(letter->forms.at(formFor(*letter, prev, next))));
    }
    return shaped;
}

} // namespace orvella::features::admin::reports
