// Conversion layer.
