// The OpenJPEG library, loaded where JPEG 2000 is first coded or read instead of linked: linked, it
// would be mapped and bound at every start of the program. The image library's JPEG 2000 classes
// and the image codec library's JPEG 2000 entries both reach it through OpenJp2Library.
#pragma once

#include <openjpeg.h>

namespace orbenta {

// X(return type, name, (parameters), (arguments)) for every bound function, in binding order.
#define OB_OPENJP2_FUNCTIONS(X)                                                                                      \
    X(opj_image_t*, opj_image_create, (OPJ_UINT32 numcmpts, opj_image_cmptparm_t * cmptparms, OPJ_COLOR_SPACE clrspc), \
      (numcmpts, cmptparms, clrspc))                                                                                 \
    X(void, opj_image_destroy, (opj_image_t * image), (image))                                                       \
    X(void*, opj_image_data_alloc, (OPJ_SIZE_T size), (size))                                                        \
    X(void, opj_image_data_free, (void* ptr), (ptr))                                                                 \
    X(opj_stream_t*, opj_stream_default_create, (OPJ_BOOL is_input), (is_input))                                    \
    X(opj_stream_t*, opj_stream_create, (OPJ_SIZE_T buffer_size, OPJ_BOOL is_input), (buffer_size, is_input))       \
    X(void, opj_stream_destroy, (opj_stream_t * stream), (stream))                                                   \
    X(void, opj_stream_set_read_function, (opj_stream_t * stream, opj_stream_read_fn function), (stream, function)) \
    X(void, opj_stream_set_write_function, (opj_stream_t * stream, opj_stream_write_fn function),                   \
      (stream, function))                                                                                            \
    X(void, opj_stream_set_skip_function, (opj_stream_t * stream, opj_stream_skip_fn function), (stream, function)) \
    X(void, opj_stream_set_seek_function, (opj_stream_t * stream, opj_stream_seek_fn function), (stream, function)) \
    X(void, opj_stream_set_user_data, (opj_stream_t * stream, void* data, opj_stream_free_user_data_fn function),   \
      (stream, data, function))                                                                                      \
    X(void, opj_stream_set_user_data_length, (opj_stream_t * stream, OPJ_UINT64 data_length), (stream, data_length)) \
    X(opj_stream_t*, opj_stream_create_default_file_stream, (const char* fname, OPJ_BOOL is_read_stream),            \
      (fname, is_read_stream))                                                                                       \
    X(opj_stream_t*, opj_stream_create_file_stream,                                                                  \
      (const char* fname, OPJ_SIZE_T buffer_size, OPJ_BOOL is_read_stream), (fname, buffer_size, is_read_stream))   \
    X(OPJ_BOOL, opj_set_info_handler, (opj_codec_t * codec, opj_msg_callback callback, void* user_data),            \
      (codec, callback, user_data))                                                                                  \
    X(OPJ_BOOL, opj_set_warning_handler, (opj_codec_t * codec, opj_msg_callback callback, void* user_data),         \
      (codec, callback, user_data))                                                                                  \
    X(OPJ_BOOL, opj_set_error_handler, (opj_codec_t * codec, opj_msg_callback callback, void* user_data),           \
      (codec, callback, user_data))                                                                                  \
    X(opj_codec_t*, opj_create_decompress, (OPJ_CODEC_FORMAT format), (format))                                     \
    X(void, opj_destroy_codec, (opj_codec_t * codec), (codec))                                                       \
    X(OPJ_BOOL, opj_end_decompress, (opj_codec_t * codec, opj_stream_t * stream), (codec, stream))                  \
    X(void, opj_set_default_decoder_parameters, (opj_dparameters_t * parameters), (parameters))                     \
    X(OPJ_BOOL, opj_setup_decoder, (opj_codec_t * codec, opj_dparameters_t * parameters), (codec, parameters))      \
    X(OPJ_BOOL, opj_codec_set_threads, (opj_codec_t * codec, int num_threads), (codec, num_threads))                \
    X(OPJ_BOOL, opj_read_header, (opj_stream_t * stream, opj_codec_t * codec, opj_image_t * *image),                \
      (stream, codec, image))                                                                                        \
    X(OPJ_BOOL, opj_set_decoded_components,                                                                          \
      (opj_codec_t * codec, OPJ_UINT32 numcomps, const OPJ_UINT32* comps_indices, OPJ_BOOL apply_color_transforms), \
      (codec, numcomps, comps_indices, apply_color_transforms))                                                     \
    X(OPJ_BOOL, opj_set_decode_area,                                                                                 \
      (opj_codec_t * codec, opj_image_t * image, OPJ_INT32 start_x, OPJ_INT32 start_y, OPJ_INT32 end_x,            \
       OPJ_INT32 end_y),                                                                                             \
      (codec, image, start_x, start_y, end_x, end_y))                                                               \
    X(OPJ_BOOL, opj_decode, (opj_codec_t * codec, opj_stream_t * stream, opj_image_t * image),                      \
      (codec, stream, image))                                                                                        \
    X(OPJ_BOOL, opj_get_decoded_tile,                                                                                \
      (opj_codec_t * codec, opj_stream_t * stream, opj_image_t * image, OPJ_UINT32 tile_index),                    \
      (codec, stream, image, tile_index))                                                                            \
    X(OPJ_BOOL, opj_set_decoded_resolution_factor, (opj_codec_t * codec, OPJ_UINT32 res_factor), (codec, res_factor)) \
    X(OPJ_BOOL, opj_write_tile,                                                                                      \
      (opj_codec_t * codec, OPJ_UINT32 tile_index, OPJ_BYTE * data, OPJ_UINT32 data_size, opj_stream_t * stream),  \
      (codec, tile_index, data, data_size, stream))                                                                 \
    X(OPJ_BOOL, opj_read_tile_header,                                                                                \
      (opj_codec_t * codec, opj_stream_t * stream, OPJ_UINT32 * tile_index, OPJ_UINT32 * data_size,                \
       OPJ_INT32 * tile_x0, OPJ_INT32 * tile_y0, OPJ_INT32 * tile_x1, OPJ_INT32 * tile_y1, OPJ_UINT32 * nb_comps,  \
       OPJ_BOOL * should_go_on),                                                                                     \
      (codec, stream, tile_index, data_size, tile_x0, tile_y0, tile_x1, tile_y1, nb_comps, should_go_on))           \
    X(OPJ_BOOL, opj_decode_tile_data,                                                                                \
      (opj_codec_t * codec, OPJ_UINT32 tile_index, OPJ_BYTE * data, OPJ_UINT32 data_size, opj_stream_t * stream),  \
      (codec, tile_index, data, data_size, stream))                                                                 \
    X(opj_codec_t*, opj_create_compress, (OPJ_CODEC_FORMAT format), (format))                                       \
    X(void, opj_set_default_encoder_parameters, (opj_cparameters_t * parameters), (parameters))                     \
    X(OPJ_BOOL, opj_setup_encoder, (opj_codec_t * codec, opj_cparameters_t * parameters, opj_image_t * image),      \
      (codec, parameters, image))                                                                                    \
    X(OPJ_BOOL, opj_encoder_set_extra_options, (opj_codec_t * codec, const char* const* options), (codec, options)) \
    X(OPJ_BOOL, opj_start_compress, (opj_codec_t * codec, opj_image_t * image, opj_stream_t * stream),              \
      (codec, image, stream))                                                                                        \
    X(OPJ_BOOL, opj_end_compress, (opj_codec_t * codec, opj_stream_t * stream), (codec, stream))                    \
    X(OPJ_BOOL, opj_encode, (opj_codec_t * codec, opj_stream_t * stream), (codec, stream))                          \
    X(void, opj_destroy_cstr_info, (opj_codestream_info_v2_t * *cstr_info), (cstr_info))                            \
    X(opj_codestream_info_v2_t*, opj_get_cstr_info, (opj_codec_t * codec), (codec))                                 \
    X(opj_codestream_index_t*, opj_get_cstr_index, (opj_codec_t * codec), (codec))                                  \
    X(void, opj_destroy_cstr_index, (opj_codestream_index_t * *cstr_index), (cstr_index))                           \
    X(OPJ_BOOL, opj_set_MCT,                                                                                         \
      (opj_cparameters_t * parameters, OPJ_FLOAT32 * encoding_matrix, OPJ_INT32 * dc_shift, OPJ_UINT32 nb_comp),   \
      (parameters, encoding_matrix, dc_shift, nb_comp))                                                             \
    X(OPJ_BOOL, opj_has_thread_support, (), ())                                                                      \
    X(int, opj_get_num_cpus, (), ())

// One pointer per function of the table, named as the function.
struct TOpenJp2Entries {
#define OB_OPENJP2_ENTRY(ret, name, params, args) ret(*name) params;
    OB_OPENJP2_FUNCTIONS(OB_OPENJP2_ENTRY)
#undef OB_OPENJP2_ENTRY
};

// The library's entries, loaded and bound on the first call; raises Exception "<path> could not
// be loaded: <reason>" or "<path> has no entry <name>".
const TOpenJp2Entries& OpenJp2Library();

}  // namespace orbenta
