// The small use cases of the root state holder over the protected store.

#include "get_agreement_use_case.h"
#include "get_language_use_case.h"
#include "select_language_use_case.h"
#include "set_agreement_use_case.h"

#include "core/functions/console.h"

namespace {

// Reader and writer share each key, so renaming one leaves values already stored under the old
// name unread.
const QString KeyLang = QStringLiteral("lang");
const QString KeyTermsAgreed = QStringLiteral("terms_agreed");

// T cannot be deduced from the text, so callers name it, as in failed<Unit> for a write. Logging
// here gives each failed step its console line.
template <typename T>
Result<T> failed(const QString& error)
{
    consolePrint(error);
    return Result<T>::failure(error);
}

} // namespace

QFuture<Result<QString>> GetLanguageUseCase::operator()()
{
    // The continuation captures nothing, so it does not need this object to be alive when the
    // store answers.
    return m_db->getValue(KeyLang).then([](const Result<QString>& read) {
        return read.isSuccess() ? read : failed<QString>(read.error());
    });
}

QFuture<VoidResult> SelectLanguageUseCase::operator()(const QString& code)
{
    return m_db->storeData({{KeyLang, code}}).then([](const VoidResult& write) {
        return write.isSuccess() ? write : failed<Unit>(write.error());
    });
}

QFuture<Result<bool>> GetAgreementUseCase::operator()()
{
    return m_db->getValue(KeyTermsAgreed).then([](const Result<QString>& read) {
        // Exact comparison: "TRUE" is not an agreement.
        return read.isSuccess() ? Result<bool>::success(read.value() == QLatin1String("true"))
                                : failed<bool>(read.error());
    });
}

QFuture<Result<bool>> SetAgreementUseCase::operator()()
{
    // A success here carries true; a failed write becomes a failure, not false.
    return m_db->storeData({{KeyTermsAgreed, QStringLiteral("true")}}).then([](const VoidResult& write) {
        return write.isSuccess() ? Result<bool>::success(true) : failed<bool>(write.error());
    });
}
