#pragma once
// Finds the 256-bit key of a SecureStore: in the OS keychain (QtKeychain) when one answers,
// otherwise in a key file readable only by the user, next to the store. A key file, once made,
// stays the store's key, so a store written while no keychain answered stays readable. A store
// without a key file was sealed with the keychain's key: while the keychain cannot be asked (none
// on the session bus, no answer in time, an error), that store is left unavailable and untouched
// for the run, since a new key would leave it unreadable for good.

#include <QtCore/QByteArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace QKeychain {
class Job;
}

Q_DECLARE_LOGGING_CATEGORY(lcSecureStore)

enum class StoreKeyLocation { None, Keychain, KeyFile };

struct StoreKeyOutcome {
    QByteArray key;                                    // aesgcm::KeySize bytes; empty on failure
    StoreKeyLocation location = StoreKeyLocation::None;
    QString error;                                     // why no key could be had
};

class StoreKeyResolver : public QObject {
public:
    struct Options {
        QString keyFilePath;
        QString service;          // keychain service name
        QString account;          // keychain entry name
        int timeoutMs = 5000;     // longest wait for one keychain answer
        bool useKeychain = true;
        QString storeFilePath;    // the store the key opens; empty: none to look after
    };

    explicit StoreKeyResolver(Options options, QObject* parent = nullptr);

    // Starts the search; done runs once, on this object's thread, unless this object is
    // destroyed first.
    void resolve(std::function<void(StoreKeyOutcome)> done);

private:
    void readKeychain();
    void storeNewKeyInKeychain();
    void useKeyFile(QByteArray candidate);
    void loadKeyFile();
    void finish(StoreKeyOutcome outcome);
    bool storeSealedByKeychain() const;
    static QString keptAsItIs();

    // Runs a keychain job; onAnswer gets (ok, notFound, data, error) once, a time-out counting as an error.
    void runJob(QKeychain::Job* job, std::function<void(bool, bool, QByteArray, QString)> onAnswer);

    Options m_options;
    std::function<void(StoreKeyOutcome)> m_done;
};
