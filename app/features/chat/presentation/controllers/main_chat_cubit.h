#pragma once
// A holder without data or operations, provided to the screens like the other room holders.

#include "cubit.h"

#include <variant>

struct MainChatInitial {};
using MainChatState = std::variant<MainChatInitial>;

class MainChatCubit : public Cubit<MainChatState> {
public:
    explicit MainChatCubit(QObject* parent = nullptr) : Cubit(MainChatInitial{}, parent) {}
};
