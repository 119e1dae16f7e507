#pragma once
// The app-wide holder of what start-up settles before the lobby opens: the device identifier,
// the interface language and the terms agreement. Each event reports loading, then success or
// failure; events do not wait for each other.

#include "create_unique_id_use_case.h"
#include "get_agreement_use_case.h"
#include "get_language_use_case.h"
#include "main_event.h"
#include "main_state.h"
#include "select_language_use_case.h"
#include "set_agreement_use_case.h"

#include "bloc.h"

class MainBloc : public Bloc<MainEvent, MainState> {
public:
    MainBloc(CreateUniqueIDUseCase createUniqueId, SelectLanguageUseCase selectLanguage,
             GetLanguageUseCase getLanguage, GetAgreementUseCase getAgreement, SetAgreementUseCase setAgreement,
             QObject* parent = nullptr);

private:
    CreateUniqueIDUseCase m_createUniqueId;
    SelectLanguageUseCase m_selectLanguage;
    GetLanguageUseCase m_getLanguage;
    GetAgreementUseCase m_getAgreement;
    SetAgreementUseCase m_setAgreement;
};
