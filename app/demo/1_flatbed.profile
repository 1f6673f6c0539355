# The first source of the list: the preview always comes from here.
product_name = Korvel Demo Flatbed
glass_image = demo_document.png
glass_image_dpi = 100
resolutions = 50, 72, 75, 100, 150, 200, 300
resolution = 100
# Its settings (Scanner settings...) are kept by the program.
custom_data = yes
