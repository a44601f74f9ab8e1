// Takes the addresses the links hand over, in order, instead of opening them.
#pragma once

#include "URLLabel.h"

#include <string>
#include <utility>
#include <vector>

// For as long as it lives, answering as a desktop with (true) or without (false) a program for them.
class OpenerRecorder {
public:
    explicit OpenerRecorder(bool answer = true)
    {
        before_ = SetAddressOpener([this, answer](const std::string& address) {
            Addresses.push_back(address);
            return answer;
        });
    }
    ~OpenerRecorder() { SetAddressOpener(std::move(before_)); }
    OpenerRecorder(const OpenerRecorder&) = delete;
    OpenerRecorder& operator=(const OpenerRecorder&) = delete;

    std::vector<std::string> Addresses;

private:
    TAddressOpener before_;
};
