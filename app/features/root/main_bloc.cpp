/*
 * Wires the five start-up events to their use cases. Each handler emits its loading state first,
 * then starts the use case and emits the outcome from the future's continuation. Nothing here puts
 * the operations in order, so a listener must tell outcomes apart by their type and not by when
 * they arrive.
 */
#include "main_bloc.h"

#include "core/functions/console.h"

#include <QtCore/QPointer>

MainBloc::MainBloc(CreateUniqueIDUseCase createUniqueId, SelectLanguageUseCase selectLanguage,
                   GetLanguageUseCase getLanguage, GetAgreementUseCase getAgreement, SetAgreementUseCase setAgreement,
                   QObject* parent)
    : Bloc(MainInitial{}, parent)
    , m_createUniqueId(std::move(createUniqueId))
    , m_selectLanguage(std::move(selectLanguage))
    , m_getLanguage(std::move(getLanguage))
    , m_getAgreement(std::move(getAgreement))
    , m_setAgreement(std::move(setAgreement))
{
    // Answers arrive later; the guard drops those that come after the holder is gone.
    const QPointer<MainBloc> self(this);

    on<CreateUniqueID>([this, self](const CreateUniqueID&) {
        emitState(CreateUniqueIDLoading{});
        m_createUniqueId.getOrCreateUUID().then([self](const Result<QString>& id) {
            if (!self)
                return;
            if (id.isSuccess()) {
                consoleDebug(QStringLiteral("device key: ") + id.value());
                self->emitState(CreateUniqueIDSuccess{});
            } else {
                self->emitState(CreateUniqueIDFailure{});
            }
        });
    });

    // A store that cannot answer counts as no language chosen, so the start-up asks for one
    // instead of waiting.
    on<GetLanguage>([this, self](const GetLanguage&) {
        emitState(GetLanguageLoading{});
        m_getLanguage().then([self](const Result<QString>& lang) {
            // A failed read gives the same state as an empty store, with lang "", so this handler
            // does not emit GetLanguageFailure.
            if (self)
                self->emitState(GetLanguageSuccess{lang.isSuccess() ? lang.value() : QString()});
        });
    });

    // The success state does not repeat the chosen code; a listener that needs it must keep it or
    // send GetLanguage.
    on<SelectLanguage>([this, self](const SelectLanguage& event) {
        emitState(SelectLanguageLoading{});
        m_selectLanguage(event.lang).then([self](const VoidResult& stored) {
            if (!self)
                return;
            if (stored.isSuccess())
                self->emitState(SelectLanguageSuccess{});
            else
                self->emitState(SelectLanguageFailure{});
        });
    });

    // Likewise an unreadable agreement counts as not agreed: the terms page is shown again.
    on<GetAgreement>([this, self](const GetAgreement&) {
        emitState(GetAgreementLoading{});
        m_getAgreement().then([self](const Result<bool>& agreed) {
            // isSuccess() is tested first, so value() is not read from a failed result.
            if (self)
                self->emitState(GetAgreementSuccess{agreed.isSuccess() && agreed.value()});
        });
    });

    on<SignAgreement>([this, self](const SignAgreement&) {
        emitState(SignAgreementLoading{});
        m_setAgreement().then([self](const Result<bool>& signedIt) {
            if (!self)
                return;
            // Only the success of the write decides; the bool inside the result is not looked at.
            if (signedIt.isSuccess())
                self->emitState(SignAgreementSuccess{});
            else
                self->emitState(SignAgreementFailure{});
        });
    });
}
