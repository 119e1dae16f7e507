#pragma once
// The terms as shown: the server's HTML made safe for the rich-text view, the page's fixed texts,
// and the one way a tapped link leaves the program.

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace terms_html {

// The server's HTML without anything that would load or run something: scripts, style sheets,
// frames, embedded objects, images and every other element or attribute that names a resource
// (src, background, CSS url()). Text, structure and inline formatting stay.
// What the view would pay for is bounded too: the page is read up to kMaxPageLength characters,
// tables nest two deep and indenting blocks eight, and spans, sizes, spacing and font sizes stay
// within what a page needs, so that any page is cleaned, laid out and drawn at once.
inline constexpr qsizetype kMaxPageLength = 64 * 1024;
QString sanitize(const QString& html);

// Shown while no terms have arrived.
QString fallbackHeading();

// The fixed safety notice above the terms.
QString safetyNotice();

// Hands the link to the system only when it is an http, https or mailto address; false (and a
// console line) otherwise.
bool openExternalLink(const QString& link);
bool isOpenableLink(const QUrl& url);

} // namespace terms_html
