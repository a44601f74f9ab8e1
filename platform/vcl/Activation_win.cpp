#include "Activation.h"

#include "Forms.h"

// The later start allowed this process to come to the front before it asked (AllowSetForegroundWindow), so no
// token is needed here.
void BringToFrontForLaterStart(TForm& Form, const std::string& /*ActivationToken*/)
{
    Form.BringToFront();
}
