#pragma once
// What the terms pages need of the lobby's terms holder (the lobby RoomBloc): a request for the
// terms and that holder's current answer. The holder is one for the run, so every page sees the
// answer the last request left.

#include <QtCore/QObject>
#include <QtCore/QString>

class TermsSource : public QObject {
    Q_OBJECT
public:
    enum class Status {
        Other, // the holder shows something else (its start, another operation)
        Loading,
        Loaded, // text() holds the terms
        Failed, // text() holds the failure text
    };

    using QObject::QObject;

    // Asks for the terms again; the answer arrives through changed().
    virtual void getTerms() = 0;

    Status status() const { return m_status; }
    QString text() const { return m_text; }

signals:
    // After every new state of the holder, also the same one twice.
    void changed();

protected:
    void publish(Status status, const QString& text = {})
    {
        m_status = status;
        m_text = text;
        emit changed();
    }

private:
    Status m_status = Status::Other;
    QString m_text;
};
