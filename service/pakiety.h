#pragma once
// Data packets passed in the methods' text parameters: reading one into a
// client dataset, writing into its rows, giving it back, and the XML text
// that goes to the database.
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/datasets/client_dataset.h"

namespace dravolen::service {

// Loads the COM string as its Windows-1250 text ("?" for what the code page
// lacks) into the dataset, closing it first, without a whole copy of the
// text where the rows can be scanned; PacketError when it is no packet.
void WczytajPakiet(datasets::TClientDataSet& cds, std::u16string_view pakiet);

// The same for a packet whose rows a posting only reads and writes into,
// never giving it back: its edits go into the rows themselves, no change
// log keeps the rows as they came. A packet loaded by WczytajPakiet logs.
void WczytajPakietRoboczy(datasets::TClientDataSet& cds, std::u16string_view pakiet);

// True when the dataset is at its end right after opening: no rows.
bool PakietPusty(const datasets::TClientDataSet& cds);

// Writes one column of the current row: edit, assign, post.
void ZapiszPoleWiersza(datasets::TClientDataSet& cds, std::string_view pole, const Value& wartosc);

// Saves the dataset with its change log, gives the text back as a COM
// string and closes the dataset.
std::u16string ZwrocPakiet(datasets::TClientDataSet& cds);

// Saves the dataset with its change log straight into the COM string of
// an [out] or [in, out] parameter (the empty text leaves the empty string):
// the packet is written twice, once to count its characters and once into
// the string, so that no other copy of it is made. What the parameter held
// is freed before the new string is made (no text the dataset was loaded
// from may be read after this); a failure leaves it empty.
void ZwrocPakietCom(datasets::TClientDataSet& cds, com::BSTR* cel);

// Makes the XML declaration name the encoding windows-1250: every
// ?xml version="1.0" (any case) becomes ?xml version="1.0" encoding="windows-1250" .
std::string UstawKodowanieXml(std::string_view xml);

// The dataset saved as XML for a stored procedure (Windows-1250 text).
std::string XmlDlaBazy(datasets::TClientDataSet& cds);

}  // namespace dravolen::service
