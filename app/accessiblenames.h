// Names that a screen reader says for the windows' pictures, button, links and status line.
#pragma once

class TMainForm;
class TAbout;

// Gives the controls that show no text of their own (the pictures), or whose text alone says too little
// (the links, the status line), a name; the button is named by its caption without the accelerator.
void NameForScreenReaders(TMainForm& Main, TAbout& AboutForm);
