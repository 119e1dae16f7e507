#pragma once
// Which side the room's message text is laid out on (true: left), stored in the protected settings.

#include "cubit.h"
#include "core/general_info/general_info.h"

#include <functional>
#include <memory>
#include <variant>

struct IsLeftInitial {};
struct IsLeftLoading {};
struct IsLeftSuccess {
    bool isLeft = true;
};
using IsLeftState = std::variant<IsLeftInitial, IsLeftLoading, IsLeftSuccess>;

class IsLeftCubit : public Cubit<IsLeftState> {
public:
    using GeneralInfoProvider = std::function<std::shared_ptr<GeneralInfo>()>;

    // The provider gives the settings object to read and write (default: a new GeneralInfo).
    explicit IsLeftCubit(GeneralInfoProvider generalInfo = {}, QObject* parent = nullptr);

    // Emits loading, then the stored flag; a failed read prints the error and gives true.
    void loadInit();
    // Starts storing the flag without waiting and emits it at once.
    void switcher(bool isLeft);

private:
    GeneralInfoProvider m_generalInfo;
};
