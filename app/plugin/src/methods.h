// The method wrappers the plug-in registers, one per declaration text.
// Their types are those the texts declare (Integer int32_t, UInt32
// uint32_t, Boolean uint8_t, Double double, String, FolderItem and
// MemoryBlock the runtime's records; ByRef a pointer).
#pragma once

#include <cstdint>

#include "gui/plugin_abi.h"

namespace appcore_methods {
// Carries calls from the runtime into the conversion core: the wrappers turn texts, folder items
// and bytes into Pascal strings, FSSpecs and bools, call a core routine and write results back
// through ByRef pointers. rb_fa_init_core_handle yields the number that stands for the core
// record, and calls with a leading data argument look the record up from it. Files on the
// conversion list are addressed by the id rb_fa_create_unique_id writes. An in-process conversion
// runs through rb_fa_open_before_read, rb_fa_read_file, rb_fa_open_before_write and
// rb_fa_write_file; the first one's same-file result goes to the two middle steps, which then skip
// their work.
int32_t rb_fa_init_app(uint8_t);
uint8_t rb_fa_check_if_japanese_character(tvgui_string*, int32_t);
int32_t rb_fa_get_font_flag();
int32_t rb_fa_get_application_version();
// Returns 0 when no core record could be made, so test the result before passing it on as the data
// argument of other calls.
int32_t rb_fa_init_core_handle(tvgui_string*, int32_t);
// The last argument changes only when a kind is found. Preset it if the caller needs a fallback
// text.
void rb_fa_getdocumentkindstring(int32_t, tvgui_string*, tvgui_string*, tvgui_string**);
// A 0 means either that the files differ or that one of the items could not be turned into a file
// spec; the result does not tell which.
uint8_t rb_fa_check_if_file_is_same(tvgui_folder_item*, tvgui_folder_item*);
void rb_fa_plotcicon(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
void rb_fa_set_flag_during_add(int32_t, uint8_t);
void rb_fa_set_background_flag(uint8_t);
void rb_fa_quit(int32_t);
// Returns null when the volume, directory and name do not give a usable file spec.
tvgui_folder_item* rb_fa_newfolderitem(int32_t, int32_t, tvgui_string*);
void rb_fa_draw_focus_rect(int32_t, int32_t, int32_t, int32_t, uint8_t);
void rb_fa_enable_osX_preference();
// May return an item for a file that already exists, so a result that is not null does not mean
// the name is free.
tvgui_folder_item* rb_fa_get_default_fsspec(uint8_t);
void rb_fa_lock_unlock_folder(tvgui_folder_item*, uint8_t);
// The number is worked out from the font's script alone, so two families of the same script get
// the same result. It cannot serve as a key for one family.
int32_t rb_fa_get_font_id_by_name(tvgui_string*);
int32_t rb_fa_call_read_plugins(int32_t, tvgui_string*, int32_t);
int32_t rb_fa_count_the_number_of_filter_supported(int32_t, int32_t);
// The result is a text even when the core finds no name for the index; it is then empty rather
// than null.
tvgui_string* rb_fa_retrieve_application_name(int32_t, int32_t, int32_t);
int32_t rb_fa_count_of_web_page_type_supported(int32_t, int32_t*);
int32_t rb_fa_count_of_spread_sheet_type_supported(int32_t, int32_t*);
int32_t rb_fa_count_the_number_of_PPT_filter_supported(int32_t, int32_t*);
// Check the id as well as the result. A folder item that gives no file spec returns 0, as success
// does, but leaves the id at -1. The two texts receive the reader's and the writer's name, in that
// order.
int32_t rb_fa_create_unique_id(int32_t, tvgui_folder_item*, tvgui_string**, tvgui_string**, int32_t*,
                               int32_t*, int32_t*);
void rb_fa_change_dest_plugin_index(int32_t, int32_t, int32_t, uint8_t);
void rb_fa_delete_items_from_list(int32_t, int32_t);
// This and the next two calls are one lookup in the core with a different selector, so a change to
// that lookup touches all three.
int32_t rb_fa_get_object_type(int32_t, int32_t);
int32_t rb_fa_get_dest_plugin_index(int32_t, int32_t);
int32_t rb_fa_get_source_plugin_index(int32_t, int32_t);
// Returns null for an id that is not on the list, whereas rb_fa_get_source_folder_item falls back
// to the first entry.
tvgui_folder_item* rb_fa_return_folderitem(int32_t, int32_t);
void rb_fa_set_object_type(int32_t, int32_t, int32_t);
// A nonzero last argument asks for the batch entry and ignores the id. The item is left as it was
// when no entry is found.
void rb_fa_get_source_folder_item(int32_t, int32_t, tvgui_folder_item**, uint8_t);
void rb_fa_get_text_graphics_setting(int32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*, int32_t);
void rb_fa_get_pages_setting(int32_t, uint8_t*, int32_t*, int32_t*, int32_t, uint8_t*);
void rb_fa_set_conversion_type(int32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, int32_t);
void rb_fa_set_pages_setting(int32_t, int32_t, int32_t, int32_t, uint8_t);
void rb_fa_set_conv_menu_index(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
void rb_fa_get_conv_menu_index(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t);
void rb_fa_get_conversion_kind(int32_t, uint32_t*, int32_t);
void rb_fa_set_conv_settings_for_preview(int32_t, int32_t, int32_t, int32_t);
void rb_fa_get_set_PageImage_compression_resolution_options(int32_t, int32_t*, int32_t*, int32_t*, int32_t,
                                                            uint8_t);
void rb_fa_get_set_OnlyImage_compression_resolution_options(int32_t, int32_t*, int32_t*, uint8_t*, int32_t,
                                                            uint8_t);
void rb_fa_get_set_conversion_options(int32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*, int32_t*, int32_t*,
                                      int32_t*, int32_t, uint8_t);
// Takes no core number: the first argument is the file's id, and the text is written only if the
// global core record has an entry with that id.
void rb_fa_get_pages_orientation_info(int32_t, int32_t*, tvgui_string**);
// The text is read when the last argument is nonzero and written when it is zero, so the same
// ByRef variable serves both directions.
void rb_fa_get_sheet_name(int32_t, tvgui_string**, int32_t, uint8_t);
void rb_fa_get_set_conversion_preset(int32_t, int32_t*, int32_t*, int32_t, uint8_t);
void rb_set_get_more_adv_option(int32_t, uint32_t*, int32_t, uint8_t);
void rb_fa_reset_substitution_fonts(int32_t);
void rb_fa_get_set_Pref_password(int32_t, tvgui_string**, uint8_t);
// Unlike the preference password, this one belongs to a listed file. Reading with an unknown id
// leaves the caller's text alone.
void rb_fa_get_set_password(int32_t, int32_t*, tvgui_string**, int32_t, uint8_t);
uint8_t rb_fa_get_fontname_support(int32_t, int32_t, tvgui_string**, int32_t*, int32_t);
void rb_fa_document_inspector_info(int32_t, int32_t, uint8_t, tvgui_string*, int32_t*);
// On 0 none of the outputs has been written. On 1 the texts are replaced, and so is each number
// whose pointer is not null.
uint8_t rb_fa_get_doc_insp_description(int32_t, int32_t, tvgui_string**, tvgui_string**, tvgui_string**,
                                       tvgui_string**, tvgui_string**, tvgui_string**, double*, double*,
                                       double*, tvgui_string**, uint8_t*, tvgui_string*);
// The eight bytes are, in order, printing, assembly, accessibility, extraction, commenting, forms,
// signing and templates. They all have the same type, so the compiler will not catch a swapped
// pair.
void rb_fa_get_doc_restriction(int32_t, int32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*,
                               uint8_t*, uint8_t*);
uint8_t rb_fa_get_PDF_Appl_description(int32_t, int32_t, tvgui_string**, tvgui_string*);
void rb_fa_get_set_other_options(int32_t, uint8_t*, uint8_t*, uint8_t);
uint8_t rb_fa_get_set_exceptions_preference(int32_t, int32_t, uint8_t, uint8_t);
int32_t rb_fa_read_in_preferences(int32_t, tvgui_folder_item*, tvgui_string*, uint8_t);
int32_t rb_fa_write_out_preferences(int32_t, tvgui_folder_item*);
int32_t rb_fa_get_filenaming_preference(int32_t, int32_t);
void rb_fa_set_filenaming_preference(int32_t, int32_t, uint8_t);
void rb_fa_get_folder_preference(int32_t, int32_t, tvgui_folder_item**, uint8_t*, uint8_t*, uint8_t*,
                                 uint8_t*);
void rb_fa_set_folder_preference(int32_t, int32_t, tvgui_folder_item*, uint8_t, uint8_t, uint8_t, uint8_t);
tvgui_folder_item* rb_fa_get_bookmarks(int32_t, int32_t);
int32_t rb_fa_get_number_of_bookmarks(int32_t);
int32_t rb_fa_add_bookmarks(int32_t, tvgui_folder_item*);
void rb_fa_delete_bookmarks(int32_t, int32_t, uint8_t);
int32_t rb_fa_get_set_preference_font_size(int32_t, int32_t, int32_t, uint8_t);
void rb_fa_get_set_preference_converion_log(int32_t, tvgui_folder_item**, int32_t*, uint8_t);
void rb_fa_get_set_show_conversion_status(int32_t, uint8_t*, uint8_t);
void rb_fa_get_set_tfl_settings_options(uint32_t*, uint8_t);
void rb_fa_get_set_show_use_utf(int32_t, uint8_t*, uint8_t);
void rb_fa_get_set_use_language(int32_t, int32_t*, uint8_t);
void rb_fa_get_set_window_size_position(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, uint8_t);
void rb_fa_get_set_window_panes(int32_t, int32_t*, uint8_t);
void rb_fa_get_set_column_sizes(int32_t, tvgui_memory_block**, uint8_t, uint8_t);
void rb_fa_get_set_prev_doc_pref(int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t*, uint8_t);
void rb_fa_get_set_conv_word_processing(int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t*, uint8_t);
void rb_fa_get_set_conv_page_image(int32_t, int32_t*, int32_t*, int32_t*, uint8_t*, uint8_t);
void rb_fa_get_set_conv_only_images(int32_t, int32_t*, uint8_t*, int32_t*, int32_t*, uint8_t);
void rb_fa_get_set_conv_pages(int32_t, uint8_t*, int32_t*, int32_t*, uint8_t*, uint8_t);
void rb_fa_get_set_conv_kind(int32_t, uint32_t*, uint8_t);
void rb_fa_get_set_wp_image_options(int32_t, uint32_t*, int32_t*, int32_t*, uint8_t*, uint8_t);
void rb_fa_get_set_conversion_pan_height(int32_t, int32_t*, uint8_t);
void rb_fa_get_set_updateconversionlog(int32_t, uint8_t*, uint8_t);
void rb_fa_get_set_AddFileAfterPreview(int32_t, uint8_t*, uint8_t);
void rb_fa_get_set_word_processing_type_options(int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t*, int32_t*,
                                                uint8_t);
void rb_fa_get_set_resol_compre_pref(int32_t, uint8_t*, uint8_t*, uint8_t);
void rb_fa_get_set_conv_write_options(int32_t, int32_t*, uint32_t*, int32_t*, int32_t*, tvgui_string**,
                                      uint8_t);
void rb_fa_get_set_formulas_options(int32_t, uint32_t*, tvgui_string**, int32_t*, uint8_t);
void rb_fa_get_set_wp_page_image_options(int32_t, uint8_t*, uint8_t*, int32_t*, uint8_t);
void rb_fa_get_set_word_processing_advance_options(int32_t, uint32_t*, uint32_t*, uint8_t);
void rb_fa_get_set_conv_presentation_option(int32_t, int32_t*, uint8_t*, uint8_t);
void rb_fa_get_set_advance_conv_only_images(int32_t, int32_t*, uint8_t*, uint8_t*, uint8_t);
void rb_fa_get_set_listconversion_opt_in_log(int32_t, uint8_t*, uint8_t);
void rb_fa_get_set_show_PDF_conv_tip(int32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t);
void rb_fa_get_set_conv_preset(int32_t, int32_t*, int32_t*, uint8_t);
void rb_set_get_ios_open_file_option_at_pref(int32_t, uint32_t*, uint8_t*, uint8_t*, uint8_t);
int32_t rb_fa_check_if_font_japanese(tvgui_string*);
// The name is written only if the found byte comes back nonzero, so look at that byte before using
// the text.
void rb_fa_get_next_unsupported_font(int32_t, tvgui_string**, int32_t, uint8_t*, uint8_t*, int32_t);
// An id that is not on the list leaves all three outputs untouched, so preset them before the
// call.
void rb_fa_get_font_list_data(int32_t, int32_t, int32_t, tvgui_string**, uint8_t*, int32_t*);
void rb_fa_set_font_list_data(int32_t, int32_t, int32_t, int32_t, int32_t);
void rb_fa_get_fontlist(int32_t, tvgui_string**, int32_t, uint8_t*);
// The outputs follow the order English, Japanese, Traditional Chinese, Chinese, Korean, symbolic,
// and all six are written on each call.
void rb_fa_get_Wd_Pres_substitute_font(int32_t, int32_t, tvgui_string**, tvgui_string**, tvgui_string**,
                                       tvgui_string**, tvgui_string**, tvgui_string**);
int32_t rb_MyGetFontObjects();
void rb_generate_fontlist_for_conversion(int32_t, int32_t, uint8_t);
int32_t rb_MyGetFontIOSObjects();
// Both names stay unchanged when the found byte comes back 0.
void rb_fa_get_tfl_font_record(tvgui_string**, tvgui_string**, int32_t, uint32_t*, uint8_t*);
void rb_init_dispose_stnry_db(uint8_t, uint8_t, int32_t);
void rb_fa_set_tfl_font_record(int32_t, int32_t);
// Has no effect while the global database reference is null.
void rb_fa_modify_tfl_database();
// This call and the preset calls down to rb_set_get_preset_otherinfo3_at_stnry_db take no core
// number. Their arguments are pointers, apart from a closing byte where there is one.
void rb_set_get_preset_at_stnry_db(tvgui_string**, int32_t*, int32_t*, uint8_t);
void rb_get_totalno_preset_stnry_db(int32_t*);
void rb_remove_preset_at_stnry_db(int32_t*);
void rb_set_get_preset_info_at_stnry_db(uint32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                        int32_t*, int32_t*, uint8_t);
void rb_set_get_preset_options_at_stnry_db(uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*, int32_t*,
                                           uint8_t);
void rb_set_get_preset_otherinfo_at_stnry_db(uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*,
                                             uint8_t*, uint8_t*, uint8_t*, uint8_t*, int32_t*, uint8_t);
void rb_set_get_preset_otherinfo1_at_stnry_db(uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*,
                                              uint8_t*, uint8_t*, int32_t*, int32_t*, uint8_t);
void rb_set_get_preset_otherinfo2_at_stnry_db(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                              int32_t*, int32_t*, int32_t*, uint8_t);
void rb_set_get_preset_otherinfo3_at_stnry_db(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                              int32_t*, int32_t*, int32_t*, uint8_t);
void rb_add_default_preset(int32_t, uint8_t);
void rb_generate_options_preset_at_stnry_db(int32_t);
void rb_fa_set_status_strings(tvgui_string*, tvgui_string*, tvgui_string*, tvgui_string*, tvgui_string*);
void rb_fa_set_status_dialog_windowptr(int32_t, int32_t, void*, void*);
void rb_set_segmented_control_toolbar(int32_t);
uint8_t rb_isIOSon();
void rb_fa_dragmgr_interface_init(int32_t, int32_t, int32_t, int32_t);
int32_t rb_fa_dragmgr_get_status(int32_t);
void rb_fa_dragmgr_interface_dispose(int32_t);
tvgui_folder_item* rb_fa_dragmgr_return_fsspec(int32_t);
void rb_fa_dragmgr_interface_setrect(int32_t, int32_t, int32_t, int32_t, int32_t);
void rb_fa_dragmgr_set_area_to_drop(int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t);
// The folder item is both input and output: it names the file to open and is replaced on success.
// The error code comes back through the int32_t pointer because the method returns nothing.
void rb_fa_open_before_read(int32_t, int32_t, uint8_t*, int32_t*, tvgui_folder_item**, uint8_t);
// A nonzero second argument returns 0 at once without reading. Result 65543 arrives without an
// alert, so the caller has to show its own message.
int32_t rb_fa_read_file(int32_t, uint8_t, uint8_t);
int32_t rb_fa_write_file(int32_t);
// The item names the destination. A nonzero last argument, or an item without a file spec, returns
// 0 and opens nothing.
int32_t rb_fa_open_before_write(int32_t, tvgui_folder_item*, int32_t, uint8_t, uint8_t);
void rb_fa_dispose_data_during_convert(int32_t);
// Returns null when no preview was produced, otherwise an item for the preview file.
tvgui_folder_item* rb_fa_preview_page_as_image(int32_t);
// The text output receives the font substitution log, and only when the last argument is nonzero
// and the log is not empty.
int32_t rb_fa_convert_file_using_server(int32_t, tvgui_folder_item*, tvgui_string**, int32_t, uint8_t,
                                        uint8_t, uint8_t);
void rb_fa_get_skiped_pages_list(tvgui_string**);
void rb_fa_cancel_conversion();
// Reading does not clear the flags, so a second call can return the same bits.
void rb_fa_get_warning_flags(uint32_t*);
int32_t rb_fa_start_the_drag(int32_t, int32_t, int32_t, int32_t, int32_t);
}  // namespace appcore_methods
