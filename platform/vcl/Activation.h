// Our own addition to the window layer: coming to the front for a later start of the program, with the token
// the desktop gave that start, so that the desktop lets the window take the focus rather than only flash it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TForm;

// Brings Form to the front (as TForm::BringToFront) on behalf of a later start that was given
// ActivationToken (empty when none). On Wayland the token goes with the activation request; on X11 it is a
// startup notification id: its time stamps the request, and its launch feedback is ended ("remove").
void BringToFrontForLaterStart(TForm& Form, const std::string& ActivationToken);

// The X server time a startup notification id carries after "_TIME", when it carries one.
std::optional<std::uint32_t> StartupIdTime(const std::string& StartupId);
