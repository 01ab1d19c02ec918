// The OpenJPEG entry points the image library uses, behind one holder object.
//
// TOpenJp2Functions declares one operation per OpenJPEG function, taking and returning what the
// function of the same name does. TOpenJp2FunctionsDll binds them to the OpenJPEG library the
// program is linked with: until Load (and after Unload) every operation raises
// EOpenJp2Error "<library> is not loaded", so users must ask for the library first. OpenJPEG
// truth values are 32-bit integers of which only 1 counts as true. Not thread-safe: one holder
// belongs to one thread at a time.
#pragma once

#include <openjpeg.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

namespace orbenta {

// Every failure of the JPEG 2000 binding, streams and images.
OB_DECLARE_EXCEPTION(EOpenJp2Error, Exception);

// The file name the messages give for the library.
inline constexpr char OpenJp2LibraryName[] = "libopenjp2.so.7";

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

// Abstract holder of the library's entry points.
class TOpenJp2Functions : public TObject {
public:
    virtual bool IsLoaded() = 0;
    // Binds the library; raises EOpenJp2Error when it cannot.
    virtual void Load() = 0;
    virtual void Unload() = 0;

#define OB_OPENJP2_DECLARE(ret, name, params, args) virtual ret name params = 0;
    OB_OPENJP2_FUNCTIONS(OB_OPENJP2_DECLARE)
#undef OB_OPENJP2_DECLARE
};

// The holder over the OpenJPEG library linked into the program.
class TOpenJp2FunctionsDll : public TOpenJp2Functions {
public:
    TOpenJp2FunctionsDll();
    // Unloads the library when it is loaded.
    ~TOpenJp2FunctionsDll() override;

    bool IsLoaded() override;
    void Load() override;
    void Unload() override;

#define OB_OPENJP2_OVERRIDE(ret, name, params, args) ret name params override;
    OB_OPENJP2_FUNCTIONS(OB_OPENJP2_OVERRIDE)
#undef OB_OPENJP2_OVERRIDE

private:
    void RequireLoaded() const;

    struct Entries {
#define OB_OPENJP2_POINTER(ret, name, params, args) ret(*name) params = nullptr;
        OB_OPENJP2_FUNCTIONS(OB_OPENJP2_POINTER)
#undef OB_OPENJP2_POINTER
    };
    bool loaded_ = false;
    Entries entries_;
};

// The OpenJPEG truth value: only 1 is true.
inline bool OpjTrue(OPJ_BOOL value) { return value == 1; }

}  // namespace orbenta
