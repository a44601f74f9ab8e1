/*
 * Decides which activation tokens pass; bytes from 0x80 up fail whether char is signed or not.
 */
#include "SingleInstance.h"

#include <algorithm>
#include <cstddef>

bool TSingleInstance::IsActivationToken(const std::string& token)
{
    return !token.empty() && token.size() <= static_cast<size_t>(MaxTokenLength) &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f && c != '"' && c != '\\'; });
}
