#pragma once
// Replacing the stored ticket set (the generator reads the tables through
// core/base/BaseRecords.h).

#include "Generator.h"

#include <string>
#include <vector>

namespace kv::generator {

// Makes the tickets table `path` hold exactly `places`, in their order: one
// record per place with NBILETA, NVOPROSA, NPOR, NGRUPPY, VOPROS and
// VOPRMEMO; SLOGNOST and VAGNOST stay empty. The new set is written to a new
// file beside the table and swapped in by one rename, so on any failure the
// previous set stays whole. The table is held exclusively meanwhile: no view
// may have it open. Throws store::StoreError or dbf::DbfError (Russian,
// naming the file).
void storeTickets(const std::string &path, const std::vector<TicketPlace> &places);

} // namespace kv::generator
