/*
 * Backs the two vote dialogs: one collects a question and passes it to a callback, the other takes
 * a single answer and then shows live totals. Both fix language and colours when constructed,
 * which is why the view can read them as constants. The answering dialog listens to a
 * VoteLiveResultsHolder, keeps the newest snapshot of its own vote and turns it into maps for the
 * view. The chosen answer doubles as the guard against answering twice, so it is set before the
 * callback runs.
 */
#include "features/chat/presentation/controllers/vote_dialogs.h"

#include "core/functions/display_text.h"
#include "core/theme/readable_colors.h"

namespace {

QString pick(bool arabic, const char* ar, const char* en)
{
    return QString::fromUtf8(arabic ? ar : en);
}

} // namespace

// The keys "yes", "no" and "not_interested" are also the choice values, and resultsMap() looks up
// each bar's label by its choice. Renaming one here would leave that bar without a label.
QVariantMap voteTexts(bool arabic)
{
    return {
        {QStringLiteral("createTitle"), pick(arabic, "إنشاء تصويت", "Create Vote")},
        {QStringLiteral("hint"), pick(arabic, "ادخل سؤال التصويت...", "Enter your poll question...")},
        {QStringLiteral("send"), pick(arabic, "إرسال", "Send")},
        {QStringLiteral("voteTitle"), pick(arabic, "تصويت", "Vote")},
        {QStringLiteral("by"), pick(arabic, "بواسطة: ", "By: ")},
        {QStringLiteral("yes"), pick(arabic, "نعم", "Yes")},
        {QStringLiteral("no"), pick(arabic, "لا", "No")},
        {QStringLiteral("not_interested"), pick(arabic, "غير مهتم", "Not Interested")},
        {QStringLiteral("resultsTitle"), pick(arabic, "نتائج التصويت", "Vote Results")},
        {QStringLiteral("waiting"), pick(arabic, "تم تسجيل صوتك، بانتظار تحديث النتائج المباشر...",
                                         "Your vote was recorded, waiting for live results...")},
        {QStringLiteral("voters"), pick(arabic, "إجمالي المصوتين الآن: ", "Current Voters: ")},
        {QStringLiteral("close"), pick(arabic, "إغلاق", "Close")},
    };
}

VoteColours VoteColours::readable(const QColor& accent, const QColor& background, const QColor& text)
{
    // An invalid background becomes white. The alpha is then forced to opaque before
    // questionGround() is called, because that tint is laid over this background and the text
    // colour is picked against both grounds.
    VoteColours colours{accent, background.isValid() ? background : QColor(Qt::white), text};
    colours.background.setAlpha(255);
    colours.text = readable_colors::inkOn({colours.background, colours.questionGround()}, text);
    return colours;
}

QColor VoteColours::questionGround() const
{
    return readable_colors::composite(QColor::fromRgbF(0, 0, 0, 0.06f), background);
}

QColor VoteColours::accentInk() const
{
    return readable_colors::inkOn(accent, QColor(Qt::white));
}

VoteCreateDialogController::VoteCreateDialogController(QColor accent, QColor background, QColor text,
                                                       std::function<void(const QString&)> onQuestion, QObject* parent)
    : RoomDialogController(parent),
      m_arabic(arabic()),
      m_accent(accent),
      m_background(VoteColours::readable(accent, background, text).background),
      m_text(VoteColours::readable(accent, background, text).text),
      m_onQuestion(std::move(onQuestion))
{
}

void VoteCreateDialogController::setQuestion(const QString& question)
{
    // Returning on an equal text keeps a two-way binding with the input field from signalling back
    // and forth.
    if (question == m_question)
        return;
    m_question = question;
    emit questionChanged();
}

void VoteCreateDialogController::send()
{
    const QString question = m_question.trimmed();
    // A blank question leaves m_submitted false, so the user can still type one and send it.
    if (question.isEmpty() || m_submitted)
        return;
    // Set before the callback, so a second tap or a call to send() from inside the callback does
    // nothing.
    m_submitted = true;
    emit submittedChanged();
    if (m_onQuestion)
        m_onQuestion(question);
    close();
}

// The store is held by reference and must outlive the dialog; the default one is a function-local
// static.
VoteDialogController::VoteDialogController(QString voteId, QString question, QString createdBy, QColor accent,
                                           QColor background, QColor text, std::function<void(const QString&)> onChoice,
                                           VoteLiveResultsHolder& store, QObject* parent)
    : RoomDialogController(parent),
      m_arabic(arabic()),
      m_voteId(std::move(voteId)),
      // The room's members write both: bounded like every other shown text.
      m_question(display_text::body(question)),
      m_createdBy(display_text::line(createdBy)),
      m_accent(accent),
      m_background(VoteColours::readable(accent, background, text).background),
      m_text(VoteColours::readable(accent, background, text).text),
      m_onChoice(std::move(onChoice)),
      m_store(store)
{
    connect(&m_store, &VoteLiveResultsHolder::resultsChanged, this, &VoteDialogController::follow);
    // Results that came before this dialog was shown are ready for when the user votes.
    follow();
}

// Takes over a snapshot only if it belongs to this vote and differs from the last one. When the
// store is cleared or moves on to another vote, the dialog keeps the totals it last showed.
void VoteDialogController::follow()
{
    const std::optional<VoteLiveResultsData> results = m_store.results();
    if (!results || results->id != m_voteId || results == m_last)
        return;
    m_last = results;
    emit changed();
}

QVariantMap VoteDialogController::resultsMap() const
{
    // Before the first snapshot the map is empty, and hasResults() tells the view so.
    if (!m_last)
        return {};
    const QVariantMap t = texts();
    QVariantList bars;
    // The share is capped at 1 so that a bar can't outgrow its track, but the percentage is not: 3
    // answers with 2 voters give a share of 1.0 and 150 percent.
    const auto bar = [&](const QString& choice, qint64 count, const char* colour) {
        bars.append(QVariantMap{{QStringLiteral("choice"), choice},
                                {QStringLiteral("label"), t.value(choice)},
                                {QStringLiteral("count"), count},
                                {QStringLiteral("percent"), vote_results::percent(count, m_last->totalVoters)},
                                {QStringLiteral("share"), std::min(1.0, vote_results::share(count, m_last->totalVoters))},
                                {QStringLiteral("color"), QColor(QLatin1String(colour))}});
    };
    bar(QStringLiteral("yes"), m_last->yes, "#2E7D32");
    bar(QStringLiteral("no"), m_last->no, "#C62828");
    bar(QStringLiteral("not_interested"), m_last->notInterested, "#546E7A");
    return {{QStringLiteral("question"), display_text::body(m_last->question)},
            {QStringLiteral("createdBy"), display_text::line(m_last->createdBy)},
            {QStringLiteral("totalVoters"), m_last->totalVoters},
            {QStringLiteral("bars"), bars}};
}

// The first valid choice is final. "yes" and "no" switch to the results view and leave the dialog
// open, while "not_interested" answers and closes at once. An unknown value is ignored and leaves
// the vote open for a valid one.
void VoteDialogController::submit(const QString& choice)
{
    if (!m_choice.isEmpty())
        return;
    if (choice == QLatin1String("not_interested")) {
        m_choice = choice;
        if (m_onChoice)
            m_onChoice(choice);
        close();
        return;
    }
    if (choice != QLatin1String("yes") && choice != QLatin1String("no"))
        return;
    m_choice = choice;
    m_resultsView = true;
    // The view is told before the callback runs, so it already shows the results page if the
    // callback brings in new totals.
    emit changed();
    if (m_onChoice)
        m_onChoice(choice);
}

void VoteDialogController::closeWithoutVoting()
{
    // Once a choice was made this only closes, so leaving after a vote sends no second answer.
    if (m_choice.isEmpty()) {
        m_choice = QStringLiteral("not_interested");
        if (m_onChoice)
            m_onChoice(m_choice);
    }
    close();
}

VoteCreateDialogController* showVoteCreateDialog(const QColor& accent, const QColor& background, const QColor& text,
                                                 std::function<void(const QString&)> onQuestion)
{
    auto* dialog = new VoteCreateDialogController(accent, background, text, std::move(onQuestion));
    dialog->showAs(VoteCreateDialogController::kDialogName, QStringLiteral("VoteCreateDialog.qml"));
    return dialog;
}

VoteDialogController* showVoteDialog(const QString& voteId, const QString& question, const QString& createdBy,
                                     const QColor& accent, const QColor& background, const QColor& text,
                                     std::function<void(const QString&)> onChoice)
{
    // No store is passed, so the dialog follows the shared holder and picks up totals that arrived
    // there earlier.
    auto* dialog = new VoteDialogController(voteId, question, createdBy, accent, background, text, std::move(onChoice));
    dialog->showAs(VoteDialogController::kDialogName, QStringLiteral("VoteDialog.qml"));
    return dialog;
}
