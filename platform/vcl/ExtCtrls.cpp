/*
 * Places a picture control so that an assigned picture's size wins over the size asked for.
 */
#include "ExtCtrls.h"

void TImage::SetBounds(int left, int top, int width, int height)
{
    if (picture_.Empty())
        TControl::SetBounds(left, top, width, height);
    else
        TControl::SetBounds(left, top, picture_.Width(), picture_.Height());
}
