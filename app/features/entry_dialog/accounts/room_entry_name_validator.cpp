/*
 * Cleans entry names and tests them against the letter, length and master name rules. Text passes
 * through sanitizeInput first, which drops invisible units and then emoji, and
 * normalizeForSubmission trims what is left. The letter and length tests normalise their argument
 * themselves, so callers may pass raw text. Everything is static and stateless.
 */
#include "room_entry_name_validator.h"

#include <algorithm>

namespace {

// Whitespace is only ever a BMP unit, and the letter set is BMP only, so both are tested per UTF-16
// unit, as a non-Unicode-mode pattern would.
template <typename Pred>
QString removeUnits(const QString& text, Pred pred)
{
    // Surrogates match neither of the predicates passed here, so pairs are not split.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!pred(c.unicode()))
            out.append(c);
    }
    return out;
}

QString trimWhitespace(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && RoomEntryNameValidator::isWhitespace(text.at(begin).unicode()))
        ++begin;
    // For text that is all white space, begin has already reached end, so this loop does not run
    // and the result is empty.
    while (end > begin && RoomEntryNameValidator::isWhitespace(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

bool RoomEntryNameValidator::isInvisible(char16_t u)
{
    // The first range includes tab and line breaks, so sanitizeInput removes them even between
    // words, while an ordinary space stays.
    return u <= 0x001F || (u >= 0x007F && u <= 0x009F) || u == 0x00AD || u == 0x061C || u == 0x180E
        || (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) || (u >= 0x2060 && u <= 0x206F)
        || u == 0xFEFF;
}

bool RoomEntryNameValidator::isWhitespace(char16_t u)
{
    switch (u) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020:
    case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

bool RoomEntryNameValidator::isArabicOrEnglishLetter(char16_t u)
{
    // The gaps matter: digits, the Arabic tatweel U+0640 and the vowel marks from U+064B on do not
    // count as letters.
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0x0621 && u <= 0x063A)
        || (u >= 0x0641 && u <= 0x064A) || (u >= 0x066E && u <= 0x066F) || (u >= 0x0671 && u <= 0x06D3)
        || (u >= 0x06FA && u <= 0x06FC) || u == 0x06FF;
}

bool RoomEntryNameValidator::isEmojiRune(char32_t c)
{
    // Variation selectors, the joiner U+200D and tag characters are listed too, so that no remains
    // of an emoji sequence stay behind: U+2764 U+FE0F disappears whole.
    return (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF)
        || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F);
}

bool RoomEntryNameValidator::containsEmoji(const QString& text)
{
    for (char32_t c : text.toUcs4()) {
        if (isEmojiRune(c))
            return true;
    }
    return false;
}

QString RoomEntryNameValidator::sanitizeInput(const QString& text)
{
    // Invisible units go first, so a surrogate pair that one of them had split is joined again
    // before the emoji test sees it.
    const QString visible = removeUnits(text, isInvisible);
    if (!containsEmoji(visible))
        return visible;
    // Rebuilt by code point so that a surrogate pair is kept or dropped whole; a lone surrogate is
    // a code point of its own and stays.
    QString out;
    out.reserve(visible.size());
    for (qsizetype i = 0; i < visible.size();) {
        const QChar c = visible.at(i);
        if (c.isHighSurrogate() && i + 1 < visible.size() && visible.at(i + 1).isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, visible.at(i + 1));
            if (!isEmojiRune(cp))
                out.append(visible.mid(i, 2));
            i += 2;
            continue;
        }
        if (!isEmojiRune(c.unicode()))
            out.append(c);
        ++i;
    }
    return out;
}

QString RoomEntryNameValidator::normalizeForSubmission(const QString& text)
{
    return trimWhitespace(sanitizeInput(text));
}

bool RoomEntryNameValidator::hasArabicOrEnglishLetters(const QString& text)
{
    const QString normalized = normalizeForSubmission(text);
    return std::any_of(normalized.cbegin(), normalized.cend(), [](QChar c) { return isArabicOrEnglishLetter(c.unicode()); });
}

bool RoomEntryNameValidator::hasOnlyAllowedCharacters(const QString& text)
{
    // One letter is enough; other visible characters are not refused. "a#1" passes and "###" does
    // not.
    return !normalizeForSubmission(text).isEmpty() && hasArabicOrEnglishLetters(text);
}

int RoomEntryNameValidator::nonWhitespaceLength(const QString& text)
{
    // Inner spaces do not count: "a b c" has length 3 and just meets the minimum, while "a b" has
    // 2 and fails.
    return int(removeUnits(normalizeForSubmission(text), isWhitespace).size());
}

bool RoomEntryNameValidator::isWithinValidLength(const QString& text)
{
    const int length = nonWhitespaceLength(text);
    return length >= kMinLength && length <= kMaxLength;
}

bool RoomEntryNameValidator::isMasterName(const QString& text)
{
    // The whole name must match: " master " does, "master 1" does not.
    return trimWhitespace(sanitizeInput(text)).toUpper() == QLatin1String("MASTER");
}
