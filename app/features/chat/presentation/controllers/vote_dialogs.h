#pragma once
// The room vote's two dialogs: asking the room a yes/no question (VoteCreateDialogController) and
// answering it, then watching the live results (VoteDialogController).

#include "features/chat/presentation/controllers/room_dialog_controller.h"
#include "features/chat/presentation/controllers/vote_live_results.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <functional>
#include <optional>

// The texts of both dialogs in the current language.
QVariantMap voteTexts(bool arabic);
// The room's colours as the vote dialogs draw them: the server's background, its text colour
// only where it stays readable there (and on the question's tinted box), else black or white.
struct VoteColours {
    QColor accent;
    QColor background;
    QColor text;
    static VoteColours readable(const QColor& accent, const QColor& background, const QColor& text);
    // The question's box: the background darkened a little.
    QColor questionGround() const;
    // The labels of the accent-filled buttons.
    QColor accentInk() const;
};

class VoteCreateDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showVoteCreateDialog()")
    // Maps, handed to the view as plain values.
    Q_PROPERTY(QVariant texts READ textsValue CONSTANT)
    Q_PROPERTY(bool arabic READ isArabic CONSTANT)
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(bool submitted READ submitted NOTIFY submittedChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
    Q_PROPERTY(QColor accentInk READ accentInk CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("voteCreate");

    VoteCreateDialogController(QColor accent, QColor background, QColor text,
                               std::function<void(const QString& question)> onQuestion, QObject* parent = nullptr);

    QVariantMap texts() const { return voteTexts(m_arabic); }
    QVariant textsValue() const { return texts(); }
    bool isArabic() const { return m_arabic; }
    QString question() const { return m_question; }
    void setQuestion(const QString& question);
    bool submitted() const { return m_submitted; }
    QColor accent() const { return m_accent; }
    QColor background() const { return m_background; }
    QColor textColor() const { return m_text; }
    QColor accentInk() const { return VoteColours{m_accent, m_background, m_text}.accentInk(); }

    // Sends the trimmed question once and closes; a blank question does nothing.
    Q_INVOKABLE void send();

signals:
    void questionChanged();
    void submittedChanged();

private:
    bool m_arabic;
    QColor m_accent;
    QColor m_background;
    QColor m_text;
    std::function<void(const QString&)> m_onQuestion;
    QString m_question;
    bool m_submitted = false;
};

class VoteDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by voteDialog()")
    // Maps, handed to the view as plain values.
    Q_PROPERTY(QVariant texts READ textsValue CONSTANT)
    Q_PROPERTY(bool arabic READ isArabic CONSTANT)
    Q_PROPERTY(QString question READ question CONSTANT)
    Q_PROPERTY(QString createdBy READ createdBy CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
    Q_PROPERTY(QColor questionGround READ questionGround CONSTANT)
    Q_PROPERTY(QColor accentInk READ accentInk CONSTANT)
    Q_PROPERTY(QString choice READ choice NOTIFY changed)
    Q_PROPERTY(bool resultsView READ resultsView NOTIFY changed)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY changed)
    Q_PROPERTY(QVariant results READ resultsValue NOTIFY changed)
public:
    static inline const QString kDialogName = QStringLiteral("vote");

    VoteDialogController(QString voteId, QString question, QString createdBy, QColor accent, QColor background,
                         QColor text, std::function<void(const QString& choice)> onChoice,
                         VoteLiveResultsHolder& store = VoteLiveResultsHolder::instance(), QObject* parent = nullptr);

    QVariantMap texts() const { return voteTexts(m_arabic); }
    QVariant textsValue() const { return texts(); }
    bool isArabic() const { return m_arabic; }
    QString voteId() const { return m_voteId; }
    QString question() const { return m_question; }
    QString createdBy() const { return m_createdBy; }
    QColor accent() const { return m_accent; }
    QColor background() const { return m_background; }
    QColor textColor() const { return m_text; }
    QColor questionGround() const { return VoteColours{m_accent, m_background, m_text}.questionGround(); }
    QColor accentInk() const { return VoteColours{m_accent, m_background, m_text}.accentInk(); }
    QString choice() const { return m_choice; }
    bool resultsView() const { return m_resultsView; }
    bool hasResults() const { return m_last.has_value(); }
    std::optional<VoteLiveResultsData> lastResults() const { return m_last; }
    // {question, createdBy, totalVoters, bars: [{choice, label, count, percent, share, color}]}.
    QVariantMap resultsMap() const;
    QVariant resultsValue() const { return resultsMap(); }

    // "yes", "no" or "not_interested"; only the first choice counts.
    Q_INVOKABLE void submit(const QString& choice);
    // The voting view's close: answers "not_interested" when nothing was chosen yet.
    Q_INVOKABLE void closeWithoutVoting();

signals:
    void changed();

private:
    void follow();

    bool m_arabic;
    QString m_voteId;
    QString m_question;
    QString m_createdBy;
    QColor m_accent;
    QColor m_background;
    QColor m_text;
    std::function<void(const QString&)> m_onChoice;
    VoteLiveResultsHolder& m_store;
    QString m_choice;
    bool m_resultsView = false;
    std::optional<VoteLiveResultsData> m_last;
};

// Opens the question dialog; a tap outside closes it without sending.
VoteCreateDialogController* showVoteCreateDialog(const QColor& accent, const QColor& background, const QColor& text,
                                                 std::function<void(const QString& question)> onQuestion);
// Opens the vote dialog; a tap outside does not close it.
VoteDialogController* showVoteDialog(const QString& voteId, const QString& question, const QString& createdBy,
                                     const QColor& accent, const QColor& background, const QColor& text,
                                     std::function<void(const QString& choice)> onChoice);
