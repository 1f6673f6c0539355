# A second device to pick with "Select scanner...".
product_name = Korvel Demo Office Scanner
manufacturer = Korvel
glass_image = demo_document.png
glass_image_dpi = 100
resolutions = 72, 100, 150, 300
resolution = 150
feeder = yes
feeder_pages = 2
# Its settings (Scanner settings...) are kept by the program.
custom_data = yes
