layout(location = 0) in vec4 aCenterSize;
layout(location = 1) in vec4 aUvRect;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aRotationFill;
uniform vec2 uScreenSize;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
out float vFill;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vLocal = corner - 0.5;
    vec2 p = vLocal * aCenterSize.zw;
    float c = cos(aRotationFill.x);
    float s = sin(aRotationFill.x);
    vec2 pixel = aCenterSize.xy + vec2(c * p.x - s * p.y, s * p.x + c * p.y);
    vUv = mix(aUvRect.xy, aUvRect.zw, corner);
    vColor = aColor;
    vFill = aRotationFill.y;
    gl_Position = vec4(pixel / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
