#pragma once

#include "dialogs/prompts.h"

#include <QString>
#include <memory>

// What a dialog needs from outside: who answers its message and input boxes, and
// where the operator's pictures live. The defaults are the real ones.
struct DialogServices
{
    std::shared_ptr<Prompts> prompts;                  // null: the real Qt dialogs
    QString picturesFolder = QStringLiteral("images"); // relative to the working folder

    Prompts &ask() const
    {
        static QtPrompts real;
        return prompts ? *prompts : static_cast<Prompts &>(real);
    }
};
