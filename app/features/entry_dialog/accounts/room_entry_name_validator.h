#pragma once
// The rules of the name a user enters a room with: invisible and direction-control characters and
// emoji are cleaned out, the name needs an Arabic or Latin letter and 3 to 29 characters that are not
// white space. White space is the regular-expression "\s" class of the web platform (not only ASCII);
// lengths count UTF-16 code units, so a letter outside the basic plane counts 2.

#include <QtCore/QString>

class RoomEntryNameValidator {
public:
    static constexpr int kMinLength = 3;
    static constexpr int kMaxLength = 29;

    // Without invisible characters and without emoji code points.
    static QString sanitizeInput(const QString& text);
    static bool containsEmoji(const QString& text);
    // sanitizeInput, then leading and trailing white space removed.
    static QString normalizeForSubmission(const QString& text);
    static bool hasArabicOrEnglishLetters(const QString& text);
    // Not empty after normalising, and holds an Arabic or Latin letter.
    static bool hasOnlyAllowedCharacters(const QString& text);
    // UTF-16 units of the normalised text without any white space.
    static int nonWhitespaceLength(const QString& text);
    static bool isWithinValidLength(const QString& text);
    // The room's master name "MASTER", in any case, after cleaning and trimming.
    static bool isMasterName(const QString& text);

    // The single-character sets, exposed for tests and for the formatter.
    static bool isInvisible(char16_t unit);
    static bool isWhitespace(char16_t unit);
    static bool isArabicOrEnglishLetter(char16_t unit);
    static bool isEmojiRune(char32_t codePoint);
};
