// DIALOG and DIALOGEX: dialog templates in the platform's standard form (DLGTEMPLATE with
// DLGITEMTEMPLATE items) or, for DIALOGEX, the extended form (DLGTEMPLATEEX with
// DLGITEMTEMPLATEEX items).
//
// Standard form: DWORD style, DWORD extended style, WORD item count, SHORT x, y, cx, cy (18
// bytes); then the menu, the class (each 0x0000 for none, 0xFFFF and an ordinal, or a
// NUL-terminated string) and the title; with DS_SETFONT a WORD point size and the face name. Each
// item starts on a DWORD boundary: DWORD style, DWORD extended style, SHORT x, y, cx, cy, WORD id
// (18 bytes), the class (0xFFFF and an atom 0x80-0x85, or a string), the text (0xFFFF and an
// ordinal, or a string) and a WORD count of creation data (0 here).
// Extended form: WORD 1, WORD 0xFFFF, DWORD help id, DWORD extended style, DWORD style, WORD
// count, SHORT x, y, cx, cy (26 bytes); menu, class, title; with DS_SETFONT a WORD point size,
// WORD weight, BYTE italic, BYTE charset and the face name. Items on DWORD boundaries: DWORD help
// id, DWORD extended style, DWORD style, SHORT x, y, cx, cy, DWORD id (24 bytes), class, text,
// WORD creation data count.
//
// Styles of the control statements are the kind's defaults (with WS_CHILD | WS_VISIBLE) or-ed
// with the style given; "NOT x" clears bits. Control ids must be unique within a dialog, except
// -1 (IDC_STATIC), because the pages find and bind their controls by id. A window text "#<id>"
// names a string of the module and must exist (or be on the allow-list).
#include <optional>

#include "platform/resource/blob_format.h"
#include "tools/rescc/byte_writer.h"
#include "tools/rescc/constants.h"
#include "tools/rescc/parser.h"
#include "tools/rescc/text.h"

namespace rescc {

namespace {

constexpr uint16_t kAtomButton = 0x80, kAtomEdit = 0x81, kAtomStatic = 0x82, kAtomListBox = 0x83,
                   kAtomScrollBar = 0x84, kAtomComboBox = 0x85;

// A name-or-ordinal field: absent, an ordinal, or a string.
struct SzOrOrd {
  enum { None, Ordinal, Text } kind = None;
  uint16_t ordinal = 0;
  std::u16string text;

  void Write(ByteWriter& w) const {
    if (kind == Ordinal) {
      w.U16(0xFFFF);
      w.U16(ordinal);
    } else if (kind == Text) {
      w.Str(text);
    } else {
      w.U16(0);
    }
  }
};

struct ControlKind {
  const char* keyword;
  bool text;        // the statement begins with the text
  uint16_t atom;
  uint32_t style;   // defaults beyond WS_CHILD | WS_VISIBLE
  bool sizeOptional;
};

constexpr ControlKind kKinds[] = {
    {"LTEXT", true, kAtomStatic, 0x0 /*SS_LEFT*/ | kWsGroup, false},
    {"RTEXT", true, kAtomStatic, 0x2 /*SS_RIGHT*/ | kWsGroup, false},
    {"CTEXT", true, kAtomStatic, 0x1 /*SS_CENTER*/ | kWsGroup, false},
    {"PUSHBUTTON", true, kAtomButton, 0x0 /*BS_PUSHBUTTON*/ | kWsTabStop, false},
    {"DEFPUSHBUTTON", true, kAtomButton, 0x1 /*BS_DEFPUSHBUTTON*/ | kWsTabStop, false},
    {"CHECKBOX", true, kAtomButton, 0x2 /*BS_CHECKBOX*/ | kWsTabStop, false},
    {"AUTOCHECKBOX", true, kAtomButton, 0x3 /*BS_AUTOCHECKBOX*/ | kWsTabStop, false},
    {"RADIOBUTTON", true, kAtomButton, 0x4 /*BS_RADIOBUTTON*/ | kWsTabStop, false},
    {"AUTORADIOBUTTON", true, kAtomButton, 0x9 /*BS_AUTORADIOBUTTON*/ | kWsTabStop, false},
    {"GROUPBOX", true, kAtomButton, 0x7 /*BS_GROUPBOX*/, false},
    {"EDITTEXT", false, kAtomEdit, 0x0 /*ES_LEFT*/ | kWsBorder | kWsTabStop, false},
    {"COMBOBOX", false, kAtomComboBox, 0x1 /*CBS_SIMPLE*/ | kWsTabStop, false},
    {"LISTBOX", false, kAtomListBox, 0x1 /*LBS_NOTIFY*/ | kWsBorder, false},
    {"SCROLLBAR", false, kAtomScrollBar, 0x0 /*SBS_HORZ*/, false},
    {"ICON", true, kAtomStatic, 0x3 /*SS_ICON*/, true},
};

struct Control {
  uint32_t style = 0, exStyle = 0, helpId = 0, id = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  SzOrOrd cls, text;
  Location loc;
  bool isStatic = false;  // IDC_STATIC: exempt from the unique-id rule
};

// "#123" as a whole text: the string id, else nullopt.
std::optional<uint32_t> StringIdText(const std::u16string& s) {
  if (s.size() < 2 || s[0] != u'#' || s.size() > 11) return std::nullopt;
  uint64_t v = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return std::nullopt;
    v = v * 10 + (s[i] - u'0');
  }
  if (v == 0 || v > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<uint32_t>(v);
}

uint16_t StandardClassAtom(const std::u16string& name) {
  static const struct {
    const char* name;
    uint16_t atom;
  } kClasses[] = {{"BUTTON", kAtomButton},       {"EDIT", kAtomEdit},           {"STATIC", kAtomStatic},
                  {"LISTBOX", kAtomListBox},     {"SCROLLBAR", kAtomScrollBar}, {"COMBOBOX", kAtomComboBox}};
  std::string n = ToUtf8(name);
  for (const auto& c : kClasses) {
    if (EqualsNoCase(n, c.name)) return c.atom;
  }
  return 0;
}

class DialogParser {
 public:
  DialogParser(Parser& p, const Key& name, const Location& loc, bool ex) : p_(p), name_(name), loc_(loc), ex_(ex) {}

  void Run() {
    p_.SkipMemoryFlags();
    x_ = p_.Short("dialog x");
    p_.ExpectComma("after the dialog's x");
    y_ = p_.Short("dialog y");
    p_.ExpectComma("after the dialog's y");
    cx_ = p_.Short("dialog width");
    p_.ExpectComma("after the dialog's width");
    cy_ = p_.Short("dialog height");
    if (ex_ && p_.AcceptPunct(",")) helpId_ = p_.Dword("dialog help id");
    lang_ = p_.language();
    Statements();
    Controls();
    Emit();
  }

 private:
  void Statements() {
    bool styleGiven = false;
    style_ = kWsPopup | kWsBorder | kWsSysMenu;
    for (;;) {
      const Token& t = p_.Peek();
      Location loc = t.loc;
      if (p_.IsKeyword(t, "BEGIN") || t.IsPunct("{")) break;
      if (p_.AcceptKeyword("STYLE")) {
        if (styleGiven) Fail(loc, "STYLE given twice");
        styleGiven = true;
        style_ = p_.Style(0, "the dialog style");
      } else if (p_.AcceptKeyword("EXSTYLE")) {
        exStyle_ = p_.Style(0, "the dialog's extended style");
      } else if (p_.AcceptKeyword("CAPTION")) {
        caption_ = p_.String("the caption text");
        hasCaption_ = true;
        CheckStringText(caption_, loc, "the caption");
      } else if (p_.AcceptKeyword("FONT")) {
        font_ = true;
        fontSize_ = p_.Word("font point size");
        p_.ExpectComma("after the font's point size");
        face_ = p_.String("the font's typeface name");
        if (face_.empty()) Fail(loc, "FONT names no typeface");
        if (ex_ && p_.AcceptPunct(",")) {
          weight_ = p_.Word("font weight");
          if (p_.AcceptPunct(",")) {
            italic_ = p_.Byte("font italic flag");
            if (p_.AcceptPunct(",")) charset_ = p_.Byte("font character set");
          }
        }
      } else if (p_.AcceptKeyword("CLASS")) {
        if (p_.AtString()) {
          std::u16string c = p_.String("the class name");
          if (c.empty()) Fail(loc, "CLASS names nothing");
          class_.kind = SzOrOrd::Text;
          class_.text = std::move(c);
        } else {
          class_.kind = SzOrOrd::Ordinal;
          class_.ordinal = static_cast<uint16_t>(p_.Id("class ordinal", 1, 65535));
        }
      } else if (p_.AcceptKeyword("MENU")) {
        Menu(loc);
      } else if (p_.AcceptKeyword("LANGUAGE")) {
        int64_t primary = p_.Expr();
        p_.ExpectComma("between the primary language and the sublanguage");
        int64_t sub = p_.Expr();
        if (primary < 0 || primary > 0x3FF || sub < 0 || sub > 0x3F) Fail(loc, "language out of range");
        lang_ = static_cast<uint16_t>((sub << 10) | primary);
      } else {
        p_.Unexpected("BEGIN or a dialog statement (STYLE, EXSTYLE, CAPTION, FONT, CLASS, MENU, LANGUAGE)");
      }
    }
    if (hasCaption_) style_ |= kWsCaption;
    if (font_) {
      style_ |= kDsSetFont;
    } else if (style_ & kDsSetFont) {
      Fail(loc_, "the style has DS_SETFONT but the dialog has no FONT statement");
    }
  }

  void Menu(const Location& loc) {
    const Token& t = p_.Peek();
    Key key;
    if (t.kind == Tok::Number || t.IsPunct("(")) {
      key = Key::Id(static_cast<uint16_t>(p_.Id("menu id", 1, 65535)));
      menu_.kind = SzOrOrd::Ordinal;
      menu_.ordinal = key.id;
    } else if (t.kind == Tok::Ident || t.kind == Tok::String) {
      Token n = p_.Next();
      std::u16string s = n.kind == Tok::String ? n.str : std::u16string(n.text.begin(), n.text.end());
      if (s.empty()) Fail(loc, "MENU names nothing");
      key = Key::Name(FoldName(s));
      menu_.kind = SzOrOrd::Text;
      menu_.text = key.name;
    } else {
      p_.Unexpected("the name of the dialog's menu");
    }
    p_.model().resourceRefs.push_back(ResourceRef{Key::Id(velq::rsrc::kTypeMenu), key, loc, "dialog menu"});
  }

  void CheckStringText(const std::u16string& text, const Location& loc, const std::string& what) {
    if (auto id = StringIdText(text)) p_.model().stringRefs.push_back(StringRef{lang_, *id, loc, what});
  }

  SzOrOrd Text(bool icon) {
    SzOrOrd t;
    const Token& tok = p_.Peek();
    if (tok.kind == Tok::String) {
      t.kind = SzOrOrd::Text;
      t.text = p_.String("the control text");
    } else if (icon && tok.kind == Tok::Ident) {
      t.kind = SzOrOrd::Text;
      const std::string& n = p_.Next().text;
      t.text.assign(n.begin(), n.end());
    } else {
      t.kind = SzOrOrd::Ordinal;
      t.ordinal = p_.Word("control text ordinal");
    }
    return t;
  }

  void ControlId(Control& c) {
    if (ex_) {
      c.id = static_cast<uint32_t>(p_.Id("control id", -0x80000000ll, 0xFFFFFFFFll));
      c.isStatic = c.id == 0xFFFFFFFFu;
    } else {
      c.id = static_cast<uint16_t>(p_.Id("control id", -32768, 65535));
      c.isStatic = c.id == 0xFFFF;
    }
  }

  void Rect(Control& c, bool sizeOptional) {
    c.x = p_.Short("control x");
    p_.ExpectComma("after the control's x");
    c.y = p_.Short("control y");
    if (sizeOptional && !p_.Peek().IsPunct(",")) return;
    p_.ExpectComma("after the control's y");
    c.cx = p_.Short("control width");
    p_.ExpectComma("after the control's width");
    c.cy = p_.Short("control height");
  }

  // Optional trailing fields: [, exstyle [, help id]] (the help id in extended templates only).
  void Tail(Control& c) {
    if (!p_.AcceptPunct(",")) return;
    c.exStyle = p_.Style(0, "the control's extended style");
    if (ex_ && p_.AcceptPunct(",")) c.helpId = p_.Dword("control help id");
  }

  void Controls() {
    p_.ExpectBegin("to open the dialog's controls");
    while (!p_.AcceptEnd()) {
      const Token& t = p_.Peek();
      if (t.kind == Tok::End) p_.Unexpected("END of the dialog");
      Control c;
      c.loc = t.loc;
      if (p_.AcceptKeyword("CONTROL")) {
        c.text = Text(false);
        p_.ExpectComma("after the control text");
        ControlId(c);
        p_.ExpectComma("after the control id");
        Class(c);
        p_.ExpectComma("after the control class");
        c.style = p_.Style(kWsChild | kWsVisible, "the control style");
        p_.ExpectComma("after the control style");
        Rect(c, false);
        Tail(c);
      } else {
        const ControlKind* kind = nullptr;
        for (const auto& k : kKinds) {
          if (p_.IsKeyword(t, k.keyword)) kind = &k;
        }
        if (!kind) {
          if (t.kind == Tok::Ident) Fail(t.loc, "unknown control statement '" + t.text + "'");
          p_.Unexpected("a control statement or END");
        }
        p_.Next();
        bool icon = kind->atom == kAtomStatic && kind->sizeOptional;
        if (kind->text || p_.AtString()) {
          c.text = Text(icon);
          p_.ExpectComma("after the control text");
        } else {
          c.text.kind = SzOrOrd::Text;  // an empty text
        }
        ControlId(c);
        p_.ExpectComma("after the control id");
        Rect(c, kind->sizeOptional);
        c.cls.kind = SzOrOrd::Ordinal;
        c.cls.ordinal = kind->atom;
        c.style = kWsChild | kWsVisible | kind->style;
        if (p_.AcceptPunct(",")) {
          c.style = p_.Style(c.style, "the control style");
          Tail(c);
        }
        if (icon) {
          controls_.push_back(std::move(c));
          continue;
        }
      }
      if (c.text.kind == SzOrOrd::Text) CheckStringText(c.text.text, c.loc, "a control text");
      controls_.push_back(std::move(c));
    }
    for (size_t i = 0; i < controls_.size(); ++i) {
      if (controls_[i].isStatic) continue;
      for (size_t j = 0; j < i; ++j) {
        if (controls_[j].id == controls_[i].id) {
          Fail(controls_[i].loc, "duplicate control id " + std::to_string(controls_[i].id) + " in dialog " +
                                     name_.Describe() + " (first used at " + Where(controls_[j].loc) + ")");
        }
      }
    }
    if (controls_.size() > 65535) Fail(loc_, "more than 65535 controls in one dialog");
  }

  void Class(Control& c) {
    const Token& t = p_.Peek();
    Location loc = t.loc;
    if (t.kind == Tok::String || t.kind == Tok::Ident) {
      Token n = p_.Next();
      std::u16string name = n.kind == Tok::String ? n.str : std::u16string(n.text.begin(), n.text.end());
      if (n.kind == Tok::String) {
        while (p_.AtString() && !p_.Peek().startsLine) name += p_.Next().str;
      }
      if (name.empty()) Fail(loc, "the control class names nothing");
      if (uint16_t atom = StandardClassAtom(name)) {
        c.cls.kind = SzOrOrd::Ordinal;
        c.cls.ordinal = atom;
      } else {
        c.cls.kind = SzOrOrd::Text;
        c.cls.text = std::move(name);
      }
    } else {
      c.cls.kind = SzOrOrd::Ordinal;
      c.cls.ordinal = static_cast<uint16_t>(p_.Id("control class atom", 1, 65535));
    }
  }

  void Emit() {
    ByteWriter w;
    auto count = static_cast<uint16_t>(controls_.size());
    if (ex_) {
      w.U16(1);
      w.U16(0xFFFF);
      w.U32(helpId_);
      w.U32(exStyle_);
      w.U32(style_);
    } else {
      w.U32(style_);
      w.U32(exStyle_);
    }
    w.U16(count);
    w.I16(x_);
    w.I16(y_);
    w.I16(cx_);
    w.I16(cy_);
    menu_.Write(w);
    class_.Write(w);
    w.Str(caption_);
    if (style_ & kDsSetFont) {
      w.U16(fontSize_);
      if (ex_) {
        w.U16(weight_);
        w.U8(italic_);
        w.U8(charset_);
      }
      w.Str(face_);
    }
    for (const Control& c : controls_) {
      w.Align(4);
      if (ex_) {
        w.U32(c.helpId);
        w.U32(c.exStyle);
        w.U32(c.style);
      } else {
        w.U32(c.style);
        w.U32(c.exStyle);
      }
      w.I16(c.x);
      w.I16(c.y);
      w.I16(c.cx);
      w.I16(c.cy);
      if (ex_) {
        w.U32(c.id);
      } else {
        w.U16(static_cast<uint16_t>(c.id));
      }
      c.cls.Write(w);
      c.text.Write(w);
      w.U16(0);  // no creation data
    }
    Resource r;
    r.type = Key::Id(velq::rsrc::kTypeDialog);
    r.name = name_;
    r.lang = lang_;
    r.data = std::move(w.Data());
    r.loc = loc_;
    r.kind = "dialog";
    p_.AddResource(std::move(r));
  }

  Parser& p_;
  Key name_;
  Location loc_;
  bool ex_;
  uint16_t lang_ = 0;
  int16_t x_ = 0, y_ = 0, cx_ = 0, cy_ = 0;
  uint32_t helpId_ = 0, style_ = 0, exStyle_ = 0;
  std::u16string caption_;
  bool hasCaption_ = false;
  bool font_ = false;
  uint16_t fontSize_ = 0, weight_ = 0;
  uint8_t italic_ = 0, charset_ = 1;  // DEFAULT_CHARSET unless the script says otherwise
  std::u16string face_;
  SzOrOrd class_, menu_;
  std::vector<Control> controls_;
};

}  // namespace

void ParseDialog(Parser& p, const Key& name, const Location& loc, bool extended) {
  DialogParser(p, name, loc, extended).Run();
}

}  // namespace rescc
