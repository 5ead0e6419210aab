// A view of the real form for the in-process benchmarks: it shows nothing
// and answers every box and dialog as Esc would, printing each box's text.
#pragma once

#include "app/core/main_form.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Bench {

class TNoView : public TMainFormView {
public:
    // `program` begins each printed line.
    explicit TNoView(const char* program) : Program(program) {}

    void SetCaption(const std::string&) override {}
    void SetItems(const std::vector<TListItem>&) override {}
    void SelectItem(int index) override { Selected = index; }
    int SelectedItem() const override { return Selected; }
    void EnableButton(TControl, bool) override {}
    void SetButtonCaption(TControl, const std::string&) override {}
    void SetEditorName(const std::string&) override {}
    TBoxAnswer ShowBox(TBoxIcon, const std::string&, const std::string& text, TBoxButtons, TBoxAnswer) override
    {
        std::fprintf(stderr, "%s: %s\n", Program, text.c_str());
        return TBoxAnswer::Cancel;
    }
    bool ChooseFile(const TFileDialogRequest&, std::string&) override { return false; }
    bool EndModal() override { return false; }
    void SetBusy(bool) override {}
    void StopTimer() override {}
    void HideWindow() override {}
    void CloseWindow() override {}

private:
    const char* Program;
    int Selected = -1;
};

}  // namespace Bench
