// Collects the message boxes a window test causes, in order, instead of showing them.
#pragma once

#include "Dialogs.h"

#include <utility>
#include <vector>

// For as long as it lives, every box is recorded rather than shown; the handler before it comes back after.
class BoxRecorder {
public:
    BoxRecorder()
    {
        before_ = SetMessageBoxHandler([this](const TMessageBoxRequest& r) { Boxes.push_back(r); });
    }
    ~BoxRecorder() { SetMessageBoxHandler(std::move(before_)); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<TMessageBoxRequest> Boxes;

private:
    TMessageBoxHandler before_;
};
