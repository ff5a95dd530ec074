// The method table: each wrapper under the exact text the application binds
// it by. Blanks and the case of type words are part of each text.
#include "methods.h"
#include "methods_internal.h"

namespace {

// Pairs each appcore_methods function with the declaration text it is registered under;
// appcore_method_table hands out the rows and appcore_plugin_entry passes them on in the order
// written here. Casting to void* drops the function's type, so the compiler can't check that a
// text agrees with its wrapper's parameters and return type: change both together. Adjacent
// literals join with nothing between them, so "ByRef appname " followed by "as String)" gives
// "ByRef appname as String)", and losing the blank at the break would give "appnameas String)". A
// new row needs only a place inside the braces, since the count comes from the array's size.
const tvgui_method_definition k_methods[] = {
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_init_app), nullptr,
     "rb_fa_init_app(set as Boolean) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_check_if_japanese_character), nullptr,
     "rb_fa_check_if_japanese_character(data as String, index as Integer) as Boolean", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_font_flag), nullptr,
     "rb_fa_get_font_flag() as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_application_version), nullptr,
     "rb_fa_get_application_version() as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_init_core_handle), nullptr,
     "rb_fa_init_core_handle(filename as String, wptr as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_getdocumentkindstring), nullptr,
     "rb_fa_getdocumentkindstring(vrefNum as Integer, filetype as String, creator as String, ByRef appname "
     "as String)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_check_if_file_is_same), nullptr,
     "rb_fa_check_if_file_is_same(f1 as FolderItem,f2 as FolderItem) as Boolean", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_plotcicon), nullptr,
     "rb_fa_plotcicon(id as Integer,left as Integer, top as Integer, width as Integer, height as Integer, "
     "transform as Integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_flag_during_add), nullptr,
     "rb_fa_set_flag_during_add(data as Integer, flag as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_background_flag), nullptr,
     "rb_fa_set_background_flag(flag as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_quit), nullptr, "rb_fa_quit(data as Integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_newfolderitem), nullptr,
     "rb_fa_newfolderitem(vol as Integer, dir as Integer, name as String) as FolderItem", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_draw_focus_rect), nullptr,
     "rb_fa_draw_focus_rect(top as Integer,left as Integer,height as Integer,width as Integer, flag as "
     "Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_enable_osX_preference), nullptr,
     "rb_fa_enable_osX_preference()", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_default_fsspec), nullptr,
     "rb_fa_get_default_fsspec(dest_fldr as Boolean) as FolderItem", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_lock_unlock_folder), nullptr,
     "rb_fa_lock_unlock_folder(f as FolderItem,lock as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_font_id_by_name), nullptr,
     "rb_fa_get_font_id_by_name(fontname as string) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_call_read_plugins), nullptr,
     "rb_fa_call_read_plugins(data as Integer, foldername as String, type as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_count_the_number_of_filter_supported), nullptr,
     "rb_fa_count_the_number_of_filter_supported(data as Integer, type as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_retrieve_application_name), nullptr,
     "rb_fa_retrieve_application_name(data as Integer, type as Integer, index as Integer) as String", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_count_of_web_page_type_supported), nullptr,
     "rb_fa_count_of_web_page_type_supported(data as Integer,Byref index as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_count_of_spread_sheet_type_supported), nullptr,
     "rb_fa_count_of_spread_sheet_type_supported(data as Integer,Byref index as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_count_the_number_of_PPT_filter_supported), nullptr,
     "rb_fa_count_the_number_of_PPT_filter_supported(data as Integer,Byref index as Integer) as Integer", 0,
     0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_create_unique_id), nullptr,
     "rb_fa_create_unique_id(data as Integer, f as FolderItem,ByRef appname as String,ByRef destappname as "
     "String, ByRef id as Integer, ByRef num_of_pages as Integer,ByRef lock_type as Integer ) as Integer",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_change_dest_plugin_index), nullptr,
     "rb_fa_change_dest_plugin_index(data as Integer, type as Integer, index as Integer, batch as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_delete_items_from_list), nullptr,
     "rb_fa_delete_items_from_list(data as Integer, uniqueid as Integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_object_type), nullptr,
     "rb_fa_get_object_type(data as Integer,type as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_dest_plugin_index), nullptr,
     "rb_fa_get_dest_plugin_index(data as Integer, type as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_source_plugin_index), nullptr,
     "rb_fa_get_source_plugin_index(data as Integer, type as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_return_folderitem), nullptr,
     "rb_fa_return_folderitem(data as Integer, id as Integer) as FolderItem", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_object_type), nullptr,
     "rb_fa_set_object_type(data as Integer ,obj as Integer,   index as Integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_source_folder_item), nullptr,
     "rb_fa_get_source_folder_item(data as Integer, type as Integer,ByRef sfolderitem as FolderItem,flag as "
     "Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_text_graphics_setting), nullptr,
     "rb_fa_get_text_graphics_setting(data as Integer , ByRef text as Boolean,ByRef table as Boolean ,ByRef "
     "graphics as Boolean,Byref img_resolution as Boolean,index as Integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_pages_setting), nullptr,
     "rb_fa_get_pages_setting(data as Integer , ByRef text as Boolean,ByRef startpage as Integer ,ByRef "
     "endpage as Integer,  index as Integer,ByRef skip_pages as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_conversion_type), nullptr,
     "rb_fa_set_conversion_type(data as Integer ,  word_processing as Boolean, each_page_image as Boolean , "
     "only_images as Boolean, PPT_processing as Boolean,web_page_type as Boolean,  index as Integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_pages_setting), nullptr,
     "rb_fa_set_pages_setting(data as Integer ,startpage as Integer , endpage as Integer,  index as "
     "Integer,skip_pages as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_conv_menu_index), nullptr,
     "rb_fa_set_conv_menu_index(data as Integer ,  doc_menu as Integer, page_image_menu as Integer , "
     "only_image as Integer, presentation_menu as integer,web_page_type_menu as Integer,menus_ss as Integer, "
     "index as Integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_conv_menu_index), nullptr,
     "rb_fa_get_conv_menu_index(data as Integer , ByRef doc_menu as Integer, ByRef page_image_menu as "
     "Integer ,ByRef only_image as Integer,ByRef presentation_menu as integer,Byref web_page_menu as "
     "integer,Byref menus_ss as integer, index as Integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_conversion_kind), nullptr,
     "rb_fa_get_conversion_kind(data as Integer , ByRef conv_kind as UInt32,index as Integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_conv_settings_for_preview), nullptr,
     "rb_fa_set_conv_settings_for_preview(data as Integer, StartPage as Integer, EndPage as Integer, "
     "zoomoption as Integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_PageImage_compression_resolution_options),
     nullptr,
     "rb_fa_get_set_PageImage_compression_resolution_options(data as Integer , ByRef resolution as "
     "Integer,ByRef compression as Integer,ByRef scale as Integer,index as Integer,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_OnlyImage_compression_resolution_options),
     nullptr,
     "rb_fa_get_set_OnlyImage_compression_resolution_options(data as Integer , ByRef resolution as "
     "Integer,ByRef compression as Integer ,ByRef img_resolution as Boolean, index as Integer,set as "
     "Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conversion_options), nullptr,
     "rb_fa_get_set_conversion_options(data as Integer,ByRef options as UInt32,ByRef adv_options as "
     "UInt32,ByRef write_opt as UInt32,ByRef tfl_options as UInt32,ByRef img_type as Integer,Byref "
     "compression as Integer,Byref dpi as Integer,uniqueid as integer,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_pages_orientation_info), nullptr,
     "rb_fa_get_pages_orientation_info(uniqueId as Integer,ByRef type as Integer,ByRef oriantation_str as "
     "string)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_sheet_name), nullptr,
     "rb_fa_get_sheet_name(data as Integer ,ByRef sheetName as String,unique_id as integer,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conversion_preset), nullptr,
     "rb_fa_get_set_conversion_preset(data as integer,ByRef presetindex as integer,Byref batchindex as "
     "integer,uniqueID as integer,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_set_get_more_adv_option), nullptr,
     "rb_set_get_more_adv_option(data as Integer,ByRef more_option as Uint32,uniqueID as integer,flag as "
     "Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_reset_substitution_fonts), nullptr,
     "rb_fa_reset_substitution_fonts(unique_id as integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_Pref_password), nullptr,
     "rb_fa_get_set_Pref_password(data as Integer ,ByRef password as String,set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_password), nullptr,
     "rb_fa_get_set_password(data as Integer ,ByRef lock_type as Integer,ByRef password as String,unique_id "
     "as integer,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_fontname_support), nullptr,
     "rb_fa_get_fontname_support(data as integer,unique_id as integer, ByRef fontname as string,ByRef "
     "font_supported as integer,font_count as integer) as Boolean",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_document_inspector_info), nullptr,
     "rb_fa_document_inspector_info(data as integer,unique_id as integer,substitute as Boolean,password as "
     "string,ByRef pageNum as Integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_doc_insp_description), nullptr,
     "rb_fa_get_doc_insp_description(data as integer,unique_id as integer,ByRef producer as string,ByRef "
     "created as string,ByRef author as string,ByRef title as string,ByRef subject as string,ByRef keyword "
     "as string,ByRef pdf_version as double,ByRef page_width as double,ByRef page_height as double,ByRef "
     "application as string,ByRef filetype as Boolean,password as string) as Boolean",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_doc_restriction), nullptr,
     "rb_fa_get_doc_restriction(data as integer,unique_id as integer,ByRef printing as Boolean,ByRef "
     "doc_assembly as Boolean,ByRef extraction_accessibility as Boolean,ByRef content_extraction as "
     "Boolean,ByRef commenting as Boolean,ByRef fill_form_feild as Boolean,ByRef signing as Boolean,ByRef "
     "create_template_pages as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_PDF_Appl_description), nullptr,
     "rb_fa_get_PDF_Appl_description(data as integer,unique_id as integer,ByRef application as "
     "string,password as string) as Boolean",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_other_options), nullptr,
     "rb_fa_get_set_other_options(data as Integer, ByRef setting as Boolean,ByRef setting_parallel_proc as "
     "Boolean, set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_exceptions_preference), nullptr,
     "rb_fa_get_set_exceptions_preference(data as Integer, type as Integer, set as Boolean, flag as Boolean) "
     "as Boolean",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_read_in_preferences), nullptr,
     "rb_fa_read_in_preferences(data as Integer, f as FolderItem, logfilename as String, exists as Boolean) "
     "as Integer",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_write_out_preferences), nullptr,
     "rb_fa_write_out_preferences(data as Integer,f as FolderItem) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_filenaming_preference), nullptr,
     "rb_fa_get_filenaming_preference(data as Integer, type as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_filenaming_preference), nullptr,
     "rb_fa_set_filenaming_preference(data as Integer, type as Integer, value as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_folder_preference), nullptr,
     "rb_fa_get_folder_preference(data as Integer, type as Integer,ByRef folderItem as FolderItem,ByRef "
     "sourceAsDest as Boolean,ByRef AddRecursively as Boolean,ByRef AddRecursively_drop as Boolean,ByRef "
     "AddRecurFolder as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_folder_preference), nullptr,
     "rb_fa_set_folder_preference(data as Integer, type as Integer, folder as FolderItem,SourceAsDestination "
     "As Boolean,AddRecursively as Boolean,AddRecursivelyDrop as Boolean,AddRecurFolder as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_bookmarks), nullptr,
     "rb_fa_get_bookmarks(data as Integer, location as Integer) as FolderItem", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_number_of_bookmarks), nullptr,
     "rb_fa_get_number_of_bookmarks(data as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_add_bookmarks), nullptr,
     "rb_fa_add_bookmarks(data as Integer, f1 as FolderItem) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_delete_bookmarks), nullptr,
     "rb_fa_delete_bookmarks(data as Integer, location as Integer, dispose as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_preference_font_size), nullptr,
     "rb_fa_get_set_preference_font_size(data as Integer, index as Integer, size as Integer, set as Boolean) "
     "as Integer",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_preference_converion_log), nullptr,
     "rb_fa_get_set_preference_converion_log(data as Integer,ByRef f1 as FolderItem, ByRef error as Integer, "
     "set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_show_conversion_status), nullptr,
     "rb_fa_get_set_show_conversion_status(data as Integer, ByRef show as Boolean, set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_tfl_settings_options), nullptr,
     "rb_fa_get_set_tfl_settings_options(ByRef tfl_options as UInt32, set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_show_use_utf), nullptr,
     "rb_fa_get_set_show_use_utf(data as Integer, ByRef show as Boolean, set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_use_language), nullptr,
     "rb_fa_get_set_use_language(data as Integer, ByRef show as Integer, set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_window_size_position), nullptr,
     "rb_fa_get_set_window_size_position(data as Integer, ByRef width as Integer, ByRef height as "
     "Integer,ByRef left as Integer, ByRef top as Integer,  set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_window_panes), nullptr,
     "rb_fa_get_set_window_panes(data as Integer, ByRef setting as Integer, set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_column_sizes), nullptr,
     "rb_fa_get_set_column_sizes(data as Integer,ByRef typedata as MemoryBlock,type as Boolean,flag as "
     "Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_prev_doc_pref), nullptr,
     "rb_fa_get_set_prev_doc_pref(data as Integer , ByRef native_prev as Boolean,ByRef text_grph as Boolean "
     ",ByRef upto_page as Boolean,ByRef num as Integer ,  set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conv_word_processing), nullptr,
     "rb_fa_get_set_conv_word_processing(data as Integer , ByRef text as Boolean,ByRef table as Boolean "
     ",ByRef graphics as Boolean,ByRef num as Integer ,  set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conv_page_image), nullptr,
     "rb_fa_get_set_conv_page_image(data as Integer , ByRef index as Integer ,ByRef dpi_index as "
     "Integer,ByRef compression_val as Integer, ByRef antialiasing as Boolean,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conv_only_images), nullptr,
     "rb_fa_get_set_conv_only_images(data as Integer ,ByRef index as Integer ,ByRef resolution as "
     "Boolean,ByRef dpi_index as Integer,ByRef compre as Integer,  set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conv_pages), nullptr,
     "rb_fa_get_set_conv_pages(data as Integer , ByRef all_pages as Boolean,ByRef start_page as Integer "
     ",ByRef end_page as Integer,ByRef skip_pages as Boolean,  set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conv_kind), nullptr,
     "rb_fa_get_set_conv_kind(data as Integer , ByRef conv_kind as UInt32,set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_wp_image_options), nullptr,
     "rb_fa_get_set_wp_image_options(data as Integer,ByRef image_type as UInt32,ByRef resolution as "
     "Integer,ByRef compression as Integer, ByRef maintain_resolution as Boolean,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conversion_pan_height), nullptr,
     "rb_fa_get_set_conversion_pan_height(data as Integer,ByRef height as Integer, set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_updateconversionlog), nullptr,
     "rb_fa_get_set_updateconversionlog(data as Integer, ByRef show as Boolean, set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_AddFileAfterPreview), nullptr,
     "rb_fa_get_set_AddFileAfterPreview(data as Integer, ByRef show as Boolean, set as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_word_processing_type_options), nullptr,
     "rb_fa_get_set_word_processing_type_options(data as Integer , ByRef text as Boolean,ByRef table as "
     "Boolean ,ByRef graphics as Boolean,ByRef num as Integer ,ByRef word_resolution as integer,  set as "
     "Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_resol_compre_pref), nullptr,
     "rb_fa_get_set_resol_compre_pref(data as Integer , ByRef copressionSupported as Boolean,ByRef "
     "resolutionSupported as Boolean,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conv_write_options), nullptr,
     "rb_fa_get_set_conv_write_options(data as Integer ,ByRef index as Integer,Byref write_options as "
     "UInt32,Byref add_nav as Integer,Byref align_nav as Integer,ByRef sheet_name as String,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_formulas_options), nullptr,
     "rb_fa_get_set_formulas_options(data as Integer ,Byref write_options as UInt32,ByRef cust_curr as "
     "String,ByRef year as Integer,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_wp_page_image_options), nullptr,
     "rb_fa_get_set_wp_page_image_options(data as Integer,ByRef antialias as Boolean,ByRef scale_to_fit as "
     "Boolean,ByRef scale_to_fit_value as Integer,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_word_processing_advance_options), nullptr,
     "rb_fa_get_set_word_processing_advance_options(data as Integer , ByRef adv_opt as UInt32,ByRef "
     "more_adv_opt as UInt32, set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conv_presentation_option), nullptr,
     "rb_fa_get_set_conv_presentation_option(data as Integer ,ByRef index as Integer,Byref maintain_loc as "
     "Boolean,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_advance_conv_only_images), nullptr,
     "rb_fa_get_set_advance_conv_only_images(data as Integer , ByRef only_img_processing as Integer,ByRef "
     "only_img_hi_resolution as Boolean ,ByRef only_img_low_resolution as Boolean,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_listconversion_opt_in_log), nullptr,
     "rb_fa_get_set_listconversion_opt_in_log(data as Integer , ByRef list_conv_optons_in_log as Boolean,set "
     "as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_show_PDF_conv_tip), nullptr,
     "rb_fa_get_set_show_PDF_conv_tip(data as integer,ByRef show_PDF_conv_tip as Boolean,ByRef faxed_tip as "
     "Boolean,ByRef sync_tip as Boolean,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_set_conv_preset), nullptr,
     "rb_fa_get_set_conv_preset(data as Integer , ByRef conv_preset as integer,ByRef batch_conv_preset as "
     "integer,set as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_set_get_ios_open_file_option_at_pref), nullptr,
     "rb_set_get_ios_open_file_option_at_pref(data as Integer,ByRef ios_option as Uint32,ByRef ios_flag as "
     "Boolean, ByRef app_open_flag as Boolean,flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_check_if_font_japanese), nullptr,
     "rb_fa_check_if_font_japanese(fontaname as String) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_next_unsupported_font), nullptr,
     "rb_fa_get_next_unsupported_font(data as Integer,ByRef FontName as string,font_index as integer,ByRef "
     "font_found_flag as Boolean,ByRef is_tfl_font as Boolean,uniqueid as integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_font_list_data), nullptr,
     "rb_fa_get_font_list_data(data as Integer,unmapped_index as Integer,uniqid as integer,ByRef "
     "sub_font_name as string,ByRef yet_tob_desided_flag as Boolean,ByRef language_id as integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_font_list_data), nullptr,
     "rb_fa_set_font_list_data(data as Integer,unmapped_index as Integer,uniqid as integer,font_index as "
     "integer,language_id as integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_fontlist), nullptr,
     "rb_fa_get_fontlist(font_langauage as integer,ByRef FontName as string,font_index as integer,ByRef "
     "font_found_flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_Wd_Pres_substitute_font), nullptr,
     "rb_fa_get_Wd_Pres_substitute_font(data as integer,unique_id as integer,ByRef english_font as "
     "string,ByRef japanese_font as string,ByRef Tradchinese as string,ByRef chinese as string,ByRef "
     "korean_font as string,ByRef symbolic_font as string)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_MyGetFontObjects), nullptr,
     "rb_MyGetFontObjects() as integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_generate_fontlist_for_conversion), nullptr,
     "rb_generate_fontlist_for_conversion(data as integer,uniqueid as integer,ios_flag as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_MyGetFontIOSObjects), nullptr,
     "rb_MyGetFontIOSObjects() as integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_tfl_font_record), nullptr,
     "rb_fa_get_tfl_font_record(ByRef FontName as string,ByRef subFontName as string,font_index as "
     "integer,ByRef lan_type as Uint32,ByRef font_found_flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_init_dispose_stnry_db), nullptr,
     "rb_init_dispose_stnry_db(init_flag as Boolean, flag_close_db as Boolean,type as integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_tfl_font_record), nullptr,
     "rb_fa_set_tfl_font_record(tfl_font_index as integer,sub_font_index as integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_modify_tfl_database), nullptr,
     "rb_fa_modify_tfl_database()", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_set_get_preset_at_stnry_db), nullptr,
     "rb_set_get_preset_at_stnry_db(ByRef PresetName as string,ByRef presetoption as integer,ByRef index as "
     "integer,flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_get_totalno_preset_stnry_db), nullptr,
     "rb_get_totalno_preset_stnry_db(ByRef index as integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_remove_preset_at_stnry_db), nullptr,
     "rb_remove_preset_at_stnry_db(ByRef index as integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_set_get_preset_info_at_stnry_db), nullptr,
     "rb_set_get_preset_info_at_stnry_db(ByRef conversion_kind as Uint32,ByRef doc_write_index as "
     "integer,ByRef spread_sheet_dest_index as integer,ByRef presentation_index as integer,ByRef "
     "web_page_dest_index as integer,ByRef page_image_index as integer,ByRef image_index as integer,ByRef "
     "processing_type as integer,ByRef index as integer,flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_set_get_preset_options_at_stnry_db), nullptr,
     "rb_set_get_preset_options_at_stnry_db(ByRef option_settings as Uint32,ByRef wp_advanced_options as "
     "Uint32,ByRef wp_more_advanced_options as Uint32,ByRef write_options as Uint32,ByRef tfl_options as "
     "Uint32,ByRef index as integer,flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_set_get_preset_otherinfo_at_stnry_db), nullptr,
     "rb_set_get_preset_otherinfo_at_stnry_db(ByRef text as Boolean,ByRef table as Boolean,ByRef graphics as "
     "Boolean,ByRef docinfo as Boolean,ByRef annot as Boolean,ByRef page_break as Boolean,ByRef all_pages as "
     "Boolean,ByRef page_range as Boolean,ByRef skip_pages_flag as Boolean,ByRef antialiasing as "
     "Boolean,ByRef index as integer,flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_set_get_preset_otherinfo1_at_stnry_db), nullptr,
     "rb_set_get_preset_otherinfo1_at_stnry_db(ByRef img_resolution as Boolean,ByRef compression_supported "
     "as Boolean,ByRef resolution_supported as Boolean,ByRef maintain_img_resolution as Boolean,ByRef "
     "pres_maintain_location as Boolean,ByRef only_img_hi_resolution as Boolean,ByRef "
     "only_img_low_resolution as Boolean,ByRef ff_scale_to_fit_image as Boolean,ByRef ff_image_scaling_value "
     "as integer,ByRef index as integer,flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_set_get_preset_otherinfo2_at_stnry_db), nullptr,
     "rb_set_get_preset_otherinfo2_at_stnry_db(ByRef html_nav_link_pos as integer,ByRef html_align_links as "
     "integer,ByRef image_type as integer,ByRef compression_val as integer,ByRef resolution_val as "
     "integer,ByRef pageimage_resolution as integer,ByRef onlyimage_resolution as integer,ByRef "
     "only_img_processing as integer,ByRef index as integer,flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_set_get_preset_otherinfo3_at_stnry_db), nullptr,
     "rb_set_get_preset_otherinfo3_at_stnry_db(ByRef start_page as integer,ByRef end_page as integer,ByRef "
     "pageimage_compression_val as integer,ByRef onlyimage_compression_val as integer,ByRef year_range as "
     "integer,ByRef presentation_resolution as integer,ByRef word_resolution as integer,ByRef lock_type as "
     "integer,ByRef index as integer,flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_add_default_preset), nullptr,
     "rb_add_default_preset(data as Integer,flag as Boolean)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_generate_options_preset_at_stnry_db), nullptr,
     "rb_generate_options_preset_at_stnry_db(index as Integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_status_dialog_windowptr), nullptr,
     "rb_fa_set_status_dialog_windowptr(wptr as Integer, ctnlhndl as Integer, ctnlhndl1 as Object, ctnlhndl2 "
     "as "
     "Object)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_set_status_strings), nullptr,
     "rb_fa_set_status_strings(str1 as string, str2 as string,str3 as string, str4 as string,str5 as string)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_set_segmented_control_toolbar), nullptr,
     "rb_set_segmented_control_toolbar(data as Integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_isIOSon), nullptr, "rb_isIOSon() as Boolean", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_dragmgr_interface_init), nullptr,
     "rb_fa_dragmgr_interface_init(data as Integer, wptr as Integer, x as Integer, y as Integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_dragmgr_get_status), nullptr,
     "rb_fa_dragmgr_get_status(data as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_dragmgr_interface_dispose), nullptr,
     "rb_fa_dragmgr_interface_dispose(data as Integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_dragmgr_return_fsspec), nullptr,
     "rb_fa_dragmgr_return_fsspec(data as Integer) as FolderItem", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_dragmgr_interface_setrect), nullptr,
     "rb_fa_dragmgr_interface_setrect(data as Integer, left as Integer, top as Integer, width as Integer, "
     "height "
     "as Integer)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_dragmgr_set_area_to_drop), nullptr,
     "rb_fa_dragmgr_set_area_to_drop(data as Integer, left as Integer, top as Integer, width as Integer, "
     "height "
     "as Integer, flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_open_before_read), nullptr,
     "rb_fa_open_before_read(data as Integer, type as Integer,ByRef same as Boolean, ByRef value as Integer, "
     "ByRef sfolderitem as FolderItem, flag as Boolean)",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_read_file), nullptr,
     "rb_fa_read_file(data as Integer, same as Boolean,full_to_retain as Boolean) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_write_file), nullptr,
     "rb_fa_write_file(data as Integer) as Integer", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_open_before_write), nullptr,
     "rb_fa_open_before_write(data as Integer, f as FolderItem, id as Integer, flag as Boolean, same as "
     "Boolean) as Integer",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_dispose_data_during_convert), nullptr,
     "rb_fa_dispose_data_during_convert(data as Integer)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_preview_page_as_image), nullptr,
     "rb_fa_preview_page_as_image(data as Integer) as FolderItem", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_convert_file_using_server), nullptr,
     "rb_fa_convert_file_using_server(data as Integer, f as FolderItem,ByRef appname as String, id as "
     "Integer, "
     "flag as Boolean, same as Boolean,font_sub as Boolean) as Integer",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_skiped_pages_list), nullptr,
     "rb_fa_get_skiped_pages_list(ByRef skiped_page as String)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_cancel_conversion), nullptr, "rb_fa_cancel_conversion()",
     0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_get_warning_flags), nullptr,
     "rb_fa_get_warning_flags(ByRef onlyimgwarningbool as UInt32)", 0, 0},
    {reinterpret_cast<void*>(&appcore_methods::rb_fa_start_the_drag), nullptr,
     "rb_fa_start_the_drag(data as Integer, left as Integer, top as Integer, width as Integer, height as "
     "Integer) as Integer",
     0, 0},
};

}  // namespace

// Gives code outside the unnamed namespace its way to the rows, which can't be named from another
// source file. The result is a pointer to the first row plus, through count, the number of rows.
// The table has no end marker, its last row being an ordinary method, so a caller that walks it
// needs the count to know where to stop. A caller that wants only the pointer may pass null for
// count.
const tvgui_method_definition* appcore_method_table(size_t* count) {
    // Total bytes divided by the bytes of one row gives the number of rows, worked out at compile
    // time: if a row took 40 bytes, three rows would give 120 / 40 = 3. This holds only because
    // k_methods is still an array in this scope. The same division on the returned pointer would
    // use the size of a pointer and give a wrong number, which is why the count is taken here and
    // not left to callers. A null count skips the write.
    if (count) *count = sizeof k_methods / sizeof k_methods[0];
    // The array decays to a pointer to its first row, and nothing is copied. The rows have static
    // storage, so the pointer stays good after the return for as long as this module is loaded.
    // The caller doesn't own them and must not free them, and the const keeps it from changing a
    // row by accident.
    return k_methods;
}

// Registers the plugin through the services that the resolver finds. The order is: store the
// resolver, stop if it is null, look up both services, give the interface version, then hand over
// the table row by row. It returns nothing, so a missing service leads to a skipped step and not
// to an error the caller can see. C linkage keeps the exported name free of C++ mangling, so it
// can be found by its plain name; renaming the function changes that name. No state here records
// an earlier call, so calling it again runs the whole sequence again.
extern "C" void appcore_plugin_entry(tvgui_resolver resolver) {
    // This comes ahead of the null test, so set_resolver receives a null resolver too; moving it
    // below the test would drop that call. It also comes ahead of the registration, so by the time
    // a row has been handed over, set_resolver has already run. Keep it first if wrappers are to
    // rely on the stored resolver from their first call.
    appcore::set_resolver(resolver);
    // The lookups below call through this pointer, and calling a null function pointer is
    // undefined behaviour. Leaving here means that neither the version nor a single row is passed
    // on.
    if (!resolver) return;
    // The resolver's result carries no signature, so the cast supplies one: a function that takes
    // an int32_t and returns nothing. Nothing checks this at compile time or at run time, so the
    // type written here must match what the service really expects. A null result stays null
    // through the cast and is tested before use.
    auto* version = reinterpret_cast<void (*)(int32_t)>(resolver(TVGUI_SERVICE_REGISTER_VERSION));
    // Looked up in the same way, but this service takes the address of one row per call, which is
    // why a loop is needed further down. Both lookups are finished before either service is
    // called. The row type in the cast must be the same tvgui_method_definition layout that the
    // service reads, since the fields are reached through that pointer.
    auto* add =
        reinterpret_cast<void (*)(const tvgui_method_definition*)>(resolver(TVGUI_SERVICE_REGISTER_METHOD));
    // The version goes out before the first row, so the receiver has it when the methods start to
    // arrive. This service is treated as optional: if the lookup gave null, the call is left out
    // and the methods are still registered. The value comes from the interface headers and not
    // from the application, so it states what this plugin was built against.
    if (version) version(TVGUI_PLUGIN_INTERFACE_VERSION);
    // Without this service there is nowhere to send the rows, so the work ends here. The test
    // stands after the version call on purpose of order: with a version service but no method
    // service, the version is still given and the resolver remains stored. Moving the test up
    // beside the lookup would lose the version call in that case.
    if (!add) return;
    // Starting from zero means the loop would simply not run if the count were not filled in. Here
    // it is, because the address passed on the next line is not null.
    size_t n = 0;
    // The pointer and the count come from one call, so they describe the same array. Going through
    // the accessor also means that registration sees the same rows as other callers of
    // appcore_method_table, and that this function needs no change when rows are added or removed.
    const tvgui_method_definition* table = appcore_method_table(&n);
    // Passes the rows on from index 0 to n - 1; with n = 3 the calls use &table[0], &table[1] and
    // &table[2]. Each address points into the static array and not to a local copy, so it remains
    // valid after add returns, even if the receiver keeps it. Copying a row into a local variable
    // and passing that address would break this. The service returns nothing, so the loop can't
    // tell whether a row was accepted and goes on to the next in either case.
    for (size_t i = 0; i < n; ++i) add(&table[i]);
}
