// Loaders by row of the resource-file table: the row is resolved (an
// archive entry makes its archive current and is opened by its bare name)
// and handed to the engine's whole-file loads. Results are those of the
// whole-file loads: null (or 0) when the file is missing or cannot be read.
#pragma once

#include <cstdint>

void* RFLoadById(int32_t row, uint32_t flags);
void* RFLoadById0(int32_t row, uint32_t flags);
void* RFLoadPackById(int32_t row, uint32_t flags);
void* RFLoadPackById0(int32_t row, uint32_t flags);
// The file as stored into buffer of capacity bytes.
void* RFLoadBufById(int32_t row, void* buffer, int32_t capacity);
void* RFLoadBufById0(int32_t row, void* buffer, int32_t capacity);
// Unpacked in place in buffer; the unpacked size, or 0.
int32_t RFLoadUnpackById(int32_t row, void* buffer, int32_t capacity);
