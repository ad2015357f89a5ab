// The settings of a print job as the print command takes them, and the job's DEVMODE built from
// them with the model layer: the model's default settings, the job's choices written into the UI
// fields (paper, orientation, copies, duplex, and any document option by its setting id or field
// name), then ModelUICBtoDM, which turns them into the public fields and runs the model's rules.
// Printer options (setting ids 2001 and up, or the printer-sticky part's fields by name) go into
// the printer-sticky part, which the printer keeps in its data chunks; state fields are refused.
#pragma once

#include <string>
#include <vector>

#include "model/devmode.h"
#include "model/mcb.h"
#include "platform/base/types.h"

namespace velq::print {

// NAME=VALUE: NAME a setting id or a field name of the private DEVMODE; VALUE a number (decimal,
// or hexadecimal with 0x) or, for a text field, the text.
struct Assignment {
  std::string name;
  std::string value;
};

struct JobSettings {
  std::string paper;        // a paper name of the model ("A4") or a DEVMODE paper code; empty: default
  std::string orientation;  // "portrait", "landscape" or empty
  int copies = 0;           // 0: the default
  std::string duplex;       // "none", "long", "short" or empty
  std::vector<Assignment> document;
  std::vector<Assignment> printer;
};

// What the settings came to: one line per choice, and the choices the model's rules changed.
struct SettingsReport {
  std::vector<std::string> applied;
  std::vector<std::string> changedByRules;
  std::vector<std::string> outsideRange;  // options given outside their ranges, as the driver gets them
};

// Writes the printer options into `image` (a complete settings image laid out by the block) and
// checks each against its range. False with *error for an unknown name, a field of another part
// or a value that does not parse or fit the field; a value outside its range is stored and noted.
bool ApplyPrinterOptions(const _MCB* mcb, const std::vector<Assignment>& options, _CDEVMODE* image,
                         SettingsReport* report, std::string* error);

// The job's DEVMODE from `image` (the block's default settings with the printer's printer-sticky
// part): the public part and the document part, dmSize + dmDriverExtra bytes. False with *error.
bool BuildJobDevmode(_MCB* mcb, const JobSettings& settings, _CDEVMODE* image, std::vector<BYTE>* devmode,
                     SettingsReport* report, std::string* error);

// The model's paper names ("Letter", "A4", ...) in table order.
std::vector<std::string> PaperNames(const _MCB* mcb);

}  // namespace velq::print
