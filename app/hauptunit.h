// The main window: the picture, the explanatory text, and the button whose run searches every fixed drive.
#pragma once

#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FileIO.h"
#include "FindFile.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"

#include <cstdint>
#include <optional>
#include <string>

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* AOwner);

    TStatusBar* StatusBar1;
    TMainMenu* MainMenu1;
    TMenuItem* Info1;
    TMenuItem* info2;
    TPanel* Panel1;
    TBitBtn* BitBtn1;
    TProgressBar* ProgressBar1;
    TMemo* Memo1;
    TImage* Image1;
    TMemo* Memo3;  // the patch pass's work buffer
    TzkFindFile* zkFindFile1;
    TMemo* Memo2;  // the found-file list

    void BitBtn1Click(TObject* Sender);
    void zkFindFile1AfterExecute(TObject* Sender);
    void zkFindFile1NewPath(TObject* Sender, const std::string& NewPath, bool& Abort);
    void Info1Click(TObject* Sender);

private:
    void Define();
    void Place();
    void ReturnToIdle();
};

extern TMainForm* MainForm;

// Searches one drive with MainForm's finder; its events fill the found-file list and move the bar.
void SearchDrive(const std::string& Root);

// Appends the start-page line to one preference file, working in Memo3: 1 when it was appended (the copy
// and the file written), 0 when it was there already, 2 when the file holds program code and was left alone,
// 3 when a running browser holds its profile and the file was neither read nor written. Drive is the one
// the file was found on, which it must still be on.
uint8_t PatchPrefsFile(const std::string& Path, const std::optional<TVolumeId>& Drive = std::nullopt);

// Patches every file of the found-file list in order, one message box each, and sets the status "Ready.".
// A failed file ends the pass with its error, which the window reports once it is idle again.
void PatchFoundFiles();
