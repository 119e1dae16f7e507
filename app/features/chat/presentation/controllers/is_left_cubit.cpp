#include "is_left_cubit.h"

#include "core/functions/console.h"

#include <QtCore/QPointer>

IsLeftCubit::IsLeftCubit(GeneralInfoProvider generalInfo, QObject* parent)
    : Cubit(IsLeftInitial{}, parent), m_generalInfo(std::move(generalInfo))
{
    if (!m_generalInfo)
        m_generalInfo = [] { return std::make_shared<GeneralInfo>(); };
}

void IsLeftCubit::loadInit()
{
    emitState(IsLeftLoading{});
    QPointer<IsLeftCubit> self(this);
    auto info = m_generalInfo();
    info->getLeft().then(this, [self, info](const Result<bool>& read) {
        if (!self)
            return;
        if (read.isFailure()) {
            consolePrint(read.error());
            self->emitState(IsLeftSuccess{true});
            return;
        }
        self->emitState(IsLeftSuccess{read.value()});
    });
}

void IsLeftCubit::switcher(bool isLeft)
{
    auto info = m_generalInfo();
    // Not awaited: the layout changes at once, the store follows.
    info->setLeft(isLeft).then([info](const Result<bool>& written) {
        if (written.isFailure())
            consolePrint(QStringLiteral("error while storing the layout side: ") + written.error());
    });
    emitState(IsLeftSuccess{isLeft});
}
