// Serialised form of the model: nine doubles of H, k1, k2, offsetX, offsetY, rawWidth, rawHeight.
#include "GeometryLib.h"
#include "LittleEndian.h"

// Converts the model to and from a fixed little-endian layout of 104 bytes, independent of struct
// padding. Pack and Unpack use the same offsets, so a change to one needs the same change in the
// other, and blocks already stored depend on them.
void GeometryLib_PackModel(const GeometryModel* i_model, unsigned char* o_bytes) {
  for (int l_i = 0; l_i < 9; ++l_i) GeometryLE_WriteDouble(o_bytes + 8 * l_i, i_model->H[l_i]);
  GeometryLE_WriteDouble(o_bytes + 72, i_model->k1);
  GeometryLE_WriteDouble(o_bytes + 80, i_model->k2);
  // The cast keeps the bit pattern: -1 is stored as four 0xFF bytes, and Unpack casts it back to
  // -1.
  GeometryLE_Write32(o_bytes + 88, (uint32_t)i_model->offsetX);
  GeometryLE_Write32(o_bytes + 92, (uint32_t)i_model->offsetY);
  GeometryLE_Write32(o_bytes + 96, i_model->rawWidth);
  GeometryLE_Write32(o_bytes + 100, i_model->rawHeight);
}

// Takes no length, so the caller must supply all 104 bytes.
void GeometryLib_UnpackModel(const unsigned char* i_bytes, GeometryModel* o_model) {
  for (int l_i = 0; l_i < 9; ++l_i) o_model->H[l_i] = GeometryLE_ReadDouble(i_bytes + 8 * l_i);
  o_model->k1 = GeometryLE_ReadDouble(i_bytes + 72);
  o_model->k2 = GeometryLE_ReadDouble(i_bytes + 80);
  o_model->offsetX = (int32_t)GeometryLE_Read32(i_bytes + 88);
  o_model->offsetY = (int32_t)GeometryLE_Read32(i_bytes + 92);
  o_model->rawWidth = GeometryLE_Read32(i_bytes + 96);
  o_model->rawHeight = GeometryLE_Read32(i_bytes + 100);
}

void GeometryLib_GetOffsets(const GeometryModel* i_model, int* o_offsetX, int* o_offsetY) {
  *o_offsetX = i_model->offsetX;
  *o_offsetY = i_model->offsetY;
}

const char* GeometryLib_GetVersion(void) { return "GeometryLib v1.3"; }
