#pragma once
// A message text turned into display pieces: the tappable words (links and e-mail addresses), the
// emoji codes, and the pieces themselves. Message texts come from other members and may be
// megabytes long, so every step is linear in the text and the number of pieces is bounded.

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>

namespace message_text {

struct Range {
    qsizetype start = 0;
    qsizetype end = 0;  // one past the last character
    bool operator==(const Range&) const = default;
};

// The matches, in order, of the link pattern
// "(http(s?):\/\/)?([\w]+\.)+[\w]+(\/[\w\- ;,./?%&=]*)?" and of the e-mail pattern
// "\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Z|a-z]{2,}\b", exactly as a backtracking matcher finds
// them, without its quadratic worst case.
QList<Range> linkMatches(QStringView text);
QList<Range> emailMatches(QStringView text);
// ":" code "." with a code of at least four ASCII letters or digits.
QList<Range> emojiCodes(QStringView text);

// True when the text holds no link, e-mail address and emoji code, told without the scanners:
// each needs a "." after an ASCII word character, a link a word character after that dot too, an
// address an "@" and a code a ":". Most chat lines have none of them.
bool cannotBeRich(QStringView text);

// The texts of the e-mail and link matches, as views into text.
QSet<QStringView> tappableWords(QStringView text);

struct PieceStyles {
    QVariantMap message;  // the message's own style
    QVariantMap link;     // tappable words
    QVariantMap tail;     // text after the last emoji code
    QString align;        // "start" or "end"
    QString direction;    // "ltr" or "rtl"
    bool compact = false;
};

// More word pieces than this are not shown one by one: the rest of the text stays one piece.
constexpr int kMaxPieces = 1000;

// The display pieces of a message text. emojiPiece gives the piece of an emoji code (without its
// colon and dot) at the given size.
QVariantList splitIntoPieces(const QString& text, const PieceStyles& styles,
                             const std::function<QVariantMap(const QString& code, int size)>& emojiPiece);

} // namespace message_text
